#include "syndrome_access.h"

#include <cstring>

namespace {

constexpr std::uint32_t syndrome_magic = 0x45535201;
constexpr std::size_t record_header_size = 8;
constexpr std::size_t syndrome_record_size = 16;

// The exception classes of a data abort from the program's own level and from the kernel's.
constexpr std::uint64_t data_abort_lower_level = 0x24;
constexpr std::uint64_t data_abort_same_level = 0x25;
constexpr std::uint64_t write_not_read = 1U << 6;

} // namespace

std::optional<std::uint64_t> exception_syndrome(const unsigned char* records, std::size_t size) {
    std::size_t offset = 0;
    while (offset + syndrome_record_size <= size) {
        std::uint32_t magic = 0;
        std::uint32_t record_size = 0;
        std::memcpy(&magic, records + offset, sizeof magic);
        std::memcpy(&record_size, records + offset + 4, sizeof record_size);
        if (magic == 0 || record_size < record_header_size) {
            break;
        }
        if (magic == syndrome_magic) {
            std::uint64_t syndrome = 0;
            std::memcpy(&syndrome, records + offset + record_header_size, sizeof syndrome);
            return syndrome;
        }
        offset += record_size;
    }
    return std::nullopt;
}

memory_access data_abort_access(std::uint64_t syndrome) {
    const std::uint64_t exception_class = syndrome >> 26;
    if (exception_class != data_abort_lower_level && exception_class != data_abort_same_level) {
        return memory_access::unknown;
    }
    return (syndrome & write_not_read) != 0 ? memory_access::write : memory_access::read;
}

memory_access aarch64_instruction_access(std::uint32_t instruction) {
    // Loads and stores have bit 27 set and bit 25 clear.
    if ((instruction & 0x0A000000) != 0x08000000) {
        return memory_access::unknown;
    }
    const auto bit = [&](unsigned at) { return (instruction >> at) & 1; };
    const std::uint32_t group = (instruction >> 27) & 0x7; // bits 29 to 27
    const memory_access by_l_bit = bit(22) != 0 ? memory_access::read : memory_access::write;
    switch (group) {
    case 0x1: // exclusive and ordered (ldxr, stlr), and vector structures (ld1, st1)
    case 0x5: // pairs (ldp, stp)
        return by_l_bit;
    case 0x3: // literal loads; with bit 24 set, the unscaled ordered ones (ldapur, stlur)
        return bit(24) == 0 ? memory_access::read : by_l_bit;
    case 0x7: {
        // Atomic memory operations: bit 21 set, bits 11 and 10 clear.
        if (bit(21) != 0 && ((instruction >> 10) & 0x3) == 0) {
            return memory_access::write;
        }
        // Registers: opc in bits 23 and 22 is 00 for a store, a vector register's 1x for a
        // 128-bit one; the other values load (sign-extending ones among them).
        const std::uint32_t opc = (instruction >> 22) & 0x3;
        const bool store = bit(26) != 0 ? (opc & 1) == 0 : opc == 0;
        return store ? memory_access::write : memory_access::read;
    }
    default:
        return memory_access::unknown;
    }
}
