/*
 * Reads the text that nm and readelf print and picks out the symbols. defined_symbols keeps the
 * definitions of an nm listing, local ones included, and is_global tells the two apart by the type
 * letter. elf_symbol_type looks up one name in a readelf table. Lines that do not have the
 * expected shape are skipped, not reported as errors.
 */
#include "symbols.h"

#include <string_view>

namespace routine_files {
namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The lines of a text, without their newlines.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into TEXT, which must outlive them. A newline at the very end adds no empty
    // line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    while (true) {
        // Columns are padded with runs of spaces, so a run counts as one separator and gives no
        // empty words.
        const auto start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const auto end = line.find(' ');
        words.push_back(line.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        line.remove_prefix(end);
    }
    return words;
}

} // namespace

bool is_global(const Symbol& symbol) {
    return symbol.type >= 'A' && symbol.type <= 'Z';
}

std::vector<Symbol> defined_symbols(std::string_view listing, std::string_view prefix) {
    // Each line of the portable format is `name type value size`.
    constexpr std::string_view not_definitions = "UuNnvw?-";
    std::vector<Symbol> symbols;
    for (const auto line : lines_of(listing)) {
        const auto space = line.find(' ');
        // Asks for a name, a type of one character and another space: in `copy T 0 1f` the spaces
        // are at 4 and 6. A heading without a space drops out here.
        if (space == 0 || space == std::string_view::npos || line.size() < space + 3 ||
            line[space + 2] != ' ') {
            continue;
        }
        const char type = line[space + 1];
        if (!is_letter(type) && type != '?' && type != '-') {
            continue;
        }
        auto name = line.substr(0, space);
        // The name is tested before the prefix comes off, so the marks are looked for at its start
        // as listed.
        if (not_definitions.find(type) != std::string_view::npos || name.front() == '.' ||
            name.front() == '$') {
            continue;
        }
        // A name that is nothing but the prefix is kept whole, so that no symbol ends up with an
        // empty name.
        if (!prefix.empty() && name.size() > prefix.size() && name.starts_with(prefix)) {
            name.remove_prefix(prefix.size());
        }
        symbols.push_back({std::string(name), type});
    }
    return symbols;
}

std::optional<std::string> elf_symbol_type(std::string_view table, std::string_view name) {
    // A row: `Num: Value Size Type Bind Vis Ndx Name`; the first line is a heading.
    const auto lines = lines_of(table);
    for (std::size_t index = 1; index < lines.size(); ++index) {
        const auto words = words_of(lines[index]);
        if (words.size() < 3 || words.back() != name) {
            continue;
        }
        // Searches leftwards from the word before the name for the binding, and takes the word
        // before that as the type. In `12: 00000000 4 FUNC GLOBAL DEFAULT 1 copy` it goes from
        // word 6 to word 4 and returns FUNC. The check for three words above keeps the first index
        // at 1 or more.
        for (std::size_t bind = words.size() - 2; bind >= 1; --bind) {
            const auto type = words[bind - 1];
            const bool type_shaped =
                type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string_view::npos;
            if ((words[bind] == "GLOBAL" || words[bind] == "WEAK") && type_shaped) {
                return std::string(type);
            }
        }
    }
    // Rows for a local symbol of that name do not end the search, so this is reached when they are
    // the only ones.
    return std::nullopt;
}

} // namespace routine_files
