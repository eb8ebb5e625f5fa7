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
