/*
 * Reads the front of a program file into memory and lists the address ranges of its executable
 * segments, or says in words why it cannot. The bytes go into an elf_reader, whose byte order is
 * switched once the identification bytes have told it; after that the same calls serve both word
 * sizes and both byte orders. A stretch of the file must be checked with has before field reads
 * it, since field checks no bounds of its own.
 */
#include "elf_code.h"

#include <fstream>
#include <iterator>

namespace {

class elf_reader {
  public:
    explicit elf_reader(std::vector<unsigned char> bytes) : bytes_(std::move(bytes)) {}

    // The size is compared with what is left after offset, not added to it, so two huge values
    // from the file cannot wrap round and pass.
    bool has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= bytes_.size() && size <= bytes_.size() - offset;
    }

    // A little- or big-endian unsigned field; the caller checked that it lies in the file.
    std::uint64_t field(std::uint64_t offset, unsigned size) const {
        std::uint64_t value = 0;
        for (unsigned index = 0; index < size; ++index) {
            // The most significant byte is taken first: the little-endian pair 02 00 is read as
            // 00, then 02, giving 2.
            const unsigned char byte = bytes_[offset + (big_endian ? index : size - 1 - index)];
            value = value << 8 | byte;
        }
        return value;
    }

    bool big_endian = false;

  private:
    std::vector<unsigned char> bytes_;
};

constexpr std::uint64_t executable_type = 2; // ET_EXEC
constexpr std::uint64_t loaded = 1;          // PT_LOAD
constexpr std::uint64_t executable = 1;      // PF_X

} // namespace

std::optional<std::vector<code_range>> executable_segments(const std::string& path,
                                                           std::string& why) {
    std::ifstream file(path, std::ios::binary);
    // The headers lie at the front of any program worth reading; more is not read.
    std::vector<unsigned char> bytes;
    constexpr std::size_t most = 1 << 20;
    bytes.reserve(most);
    std::istreambuf_iterator<char> from(file);
    for (const std::istreambuf_iterator<char> end; from != end && bytes.size() < most; ++from) {
        bytes.push_back(static_cast<unsigned char>(*from));
    }
    elf_reader elf(std::move(bytes));
    // The magic number, read as the big-endian word it is written as.
    elf.big_endian = true;
    if (!elf.has(0, 16) || elf.field(0, 4) != 0x7f454c46) {
        why = "it is no ELF program";
        return std::nullopt;
    }
    const bool wide = elf.field(4, 1) == 2;
    elf.big_endian = elf.field(5, 1) == 2;
    const unsigned word = wide ? 8 : 4;
    const std::uint64_t header_size = wide ? 64 : 52;
    if (!elf.has(0, header_size)) {
        why = "its ELF header is cut short";
        return std::nullopt;
    }
    if (elf.field(16, 2) != executable_type) {
        why = "it is not linked at a fixed address";
        return std::nullopt;
    }
    const std::uint64_t table = elf.field(wide ? 32 : 28, word);
    const std::uint64_t entry_size = elf.field(wide ? 54 : 42, 2);
    const std::uint64_t count = elf.field(wide ? 56 : 44, 2);
    const std::uint64_t needed = wide ? 56 : 32;
    // Both factors are two-byte fields, so their product cannot overflow. Entries may be longer
    // than needed, which is why the loop steps by entry_size.
    if (entry_size < needed || !elf.has(table, entry_size * count)) {
        why = "its program headers lie outside the file";
        return std::nullopt;
    }
    std::vector<code_range> code;
    for (std::uint64_t index = 0; index < count; ++index) {
        const std::uint64_t at = table + index * entry_size;
        const std::uint64_t type = elf.field(at, 4);
        const std::uint64_t flags = elf.field(at + (wide ? 4 : 24), 4);
        const std::uint64_t address = elf.field(at + (wide ? 16 : 8), word);
        const std::uint64_t size = elf.field(at + (wide ? 40 : 20), word);
        // The last test drops a segment whose end would wrap past the top of the address space.
        if (type == loaded && (flags & executable) != 0 && size != 0 && address + size > address) {
            code.push_back({address, address + size});
        }
    }
    return code;
}
