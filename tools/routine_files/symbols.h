#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace routine_files {

// A symbol an object defines, its type as nm writes it: a capital letter for a global one.
struct Symbol {
    std::string name;
    char type = '?';
};

bool is_global(const Symbol& symbol);

// The symbols defined in a listing of `nm -P`, the platform's leading underscore (PREFIX) taken
// off; references, undefined weak symbols, debugging entries and the names of sections and
// mapping symbols left out.
std::vector<Symbol> defined_symbols(std::string_view listing, std::string_view prefix);

// The type that `readelf -sW` gives the global or weak symbol NAME (FUNC, NOTYPE, OBJECT...),
// from its first row for that name; none when no such row is there.
std::optional<std::string> elf_symbol_type(std::string_view table, std::string_view name);

} // namespace routine_files
