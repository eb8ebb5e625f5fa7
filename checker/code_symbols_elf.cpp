#include "code_symbols.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <link.h>
#include <string_view>

namespace {

using elf_header = ElfW(Ehdr);
using section_header = ElfW(Shdr);
using elf_symbol = ElfW(Sym);

constexpr unsigned char own_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// The bytes of `count` items from `offset` of the file, whose size is `file_size`; none past
// its end, so that a broken file asks for no more than it holds.
template <typename item>
std::vector<item> read_items(std::ifstream& file, std::uint64_t file_size, std::uint64_t offset,
                             std::uint64_t count) {
    if (offset > file_size || count > (file_size - offset) / sizeof(item)) {
        return {};
    }
    std::vector<item> items(static_cast<std::size_t>(count));
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(items.data()),
              static_cast<std::streamsize>(items.size() * sizeof(item)));
    if (!file) {
        return {};
    }
    return items;
}

// The symbol's kind, none for what names no address of code or data: a section, a file, a
// thread-local variable (whose value is an offset), an undefined or an absolute symbol.
std::optional<enum program_symbol::kind> kind_of(const elf_symbol& symbol) {
    if (symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= SHN_LORESERVE) {
        return std::nullopt;
    }
    switch (symbol.st_info & 0xF) { // the type, in the low half of st_info for both classes
    case STT_FUNC:
    case STT_GNU_IFUNC:
        return program_symbol::kind::function;
    case STT_OBJECT:
    case STT_COMMON:
        return program_symbol::kind::object;
    case STT_NOTYPE:
        return program_symbol::kind::label;
    default:
        return std::nullopt;
    }
}

program_symbol symbol_of(const elf_symbol& symbol, enum program_symbol::kind kind,
                         std::string_view name, std::uintptr_t load_bias) {
    auto address = static_cast<std::uintptr_t>(symbol.st_value);
#if defined(__arm__)
    // A function in Thumb code has the low bit of its value set, as of its address for a call.
    if (kind == program_symbol::kind::function) {
        address &= ~std::uintptr_t{1};
    }
#endif
    return {std::string(name), address + load_bias, static_cast<std::size_t>(symbol.st_size), kind};
}

// Where the program itself was loaded, which moves every address of a position-independent
// one: the first object dl_iterate_phdr() visits is the program.
std::uintptr_t program_load_bias() {
    std::uintptr_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t /*size*/, void* found) {
            *static_cast<std::uintptr_t*>(found) = info->dlpi_addr;
            return 1;
        },
        &bias);
    return bias;
}

// The program's symbols, in the order of their addresses.
const std::vector<program_symbol>& program_symbols() {
    static const std::vector<program_symbol> symbols = [] {
        auto read = symbols_in_file("/proc/self/exe", program_load_bias());
        std::stable_sort(
            read.begin(), read.end(),
            [](const program_symbol& a, const program_symbol& b) { return a.address < b.address; });
        return read;
    }();
    return symbols;
}

} // namespace

std::vector<program_symbol> symbols_in_file(const char* path, std::uintptr_t load_bias) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return {};
    }
    const auto file_size = static_cast<std::uint64_t>(file.tellg());
    const auto header = read_items<elf_header>(file, file_size, 0, 1);
    if (header.empty() || std::memcmp(header[0].e_ident, ELFMAG, SELFMAG) != 0 ||
        header[0].e_ident[EI_CLASS] != own_class ||
        header[0].e_shentsize != sizeof(section_header)) {
        return {};
    }
    const auto sections =
        read_items<section_header>(file, file_size, header[0].e_shoff, header[0].e_shnum);
    const auto table_of = [&](std::uint32_t type) {
        return std::find_if(sections.begin(), sections.end(),
                            [&](const section_header& s) { return s.sh_type == type; });
    };
    auto table = table_of(SHT_SYMTAB);
    if (table == sections.end()) {
        table = table_of(SHT_DYNSYM);
    }
    if (table == sections.end() || table->sh_link >= sections.size() ||
        table->sh_entsize != sizeof(elf_symbol)) {
        return {};
    }
    const section_header& names_section = sections[table->sh_link];
    const auto entries = read_items<elf_symbol>(file, file_size, table->sh_offset,
                                                table->sh_size / sizeof(elf_symbol));
    const auto names =
        read_items<char>(file, file_size, names_section.sh_offset, names_section.sh_size);

    std::vector<program_symbol> symbols;
    for (const elf_symbol& entry : entries) {
        const auto kind = kind_of(entry);
        if (!kind || entry.st_name >= names.size()) {
            continue;
        }
        const char* const name = names.data() + entry.st_name;
        const std::string_view named(name, strnlen(name, names.size() - entry.st_name));
        // Mapping symbols ($a, $t, $d, $x) mark where code and data change in ARM and RISC-V
        // objects; they name nothing.
        if (named.empty() || named.starts_with('$')) {
            continue;
        }
        symbols.push_back(symbol_of(entry, *kind, named, load_bias));
    }
    return symbols;
}

std::optional<program_symbol> symbol_containing(std::uintptr_t address) {
    std::optional<program_symbol> innermost;
    for (const program_symbol& symbol : program_symbols()) {
        if (symbol.address > address) {
            break;
        }
        if (address - symbol.address < symbol.size) {
            innermost = symbol;
        }
    }
    return innermost;
}

std::vector<program_symbol> symbols_around(std::uintptr_t start, std::size_t size) {
    const std::uintptr_t end = start + size;
    const auto holds = [&](const program_symbol& symbol) {
        return symbol.size == 0 ? symbol.address >= start && symbol.address < end
                                : symbol.address < end && symbol.address + symbol.size > start;
    };
    const std::vector<program_symbol>& all = program_symbols();
    // The nearest address each side that a symbol not among the bytes starts at.
    std::optional<std::uintptr_t> before;
    std::optional<std::uintptr_t> after;
    for (const program_symbol& symbol : all) {
        if (holds(symbol)) {
            continue;
        }
        if (symbol.address < start) {
            before = symbol.address;
        } else if (!after) {
            after = symbol.address;
        }
    }
    std::vector<program_symbol> around;
    std::copy_if(all.begin(), all.end(), std::back_inserter(around),
                 [&](const program_symbol& symbol) {
                     return holds(symbol) || symbol.address == before || symbol.address == after;
                 });
    return around;
}
