/*
 * Checks two readers of symbol listings, both working on text alone. One turns `nm -P` output into
 * the symbols an object defines, each with its type letter. The other finds the type of a single
 * named symbol in a `readelf` table.
 */
#include "symbols.h"

#include <gtest/gtest.h>

namespace {

using routine_files::defined_symbols;
using routine_files::elf_symbol_type;

// Writes each symbol as `name type`, so that a whole list can be compared at once and a failure
// prints readable text.
std::vector<std::string> described(const std::vector<routine_files::Symbol>& symbols) {
    std::vector<std::string> lines;
    lines.reserve(symbols.size());
    for (const auto& symbol : symbols) {
        lines.push_back(symbol.name + " " + symbol.type);
    }
    return lines;
}

// `nm -P` of a C object and of an ARM one, as GNU nm writes them.
constexpr const char* listing = "_GLOBAL_OFFSET_TABLE_ U         \n"
                                "count_len T b 2b\n"
                                "helper t 0 b\n"
                                "puts U         \n"
                                "use T 36 1e\n"
                                "w w         \n"
                                "weak_one W 40 4\n"
                                "$a t 0 \n"
                                ".Lstart t 0 \n"
                                "debug_entry N 0 \n"
                                "_Z12count_lengthPKc T 0 14\n"
                                "no type here\n"
                                "\n";

TEST(DefinedSymbols, DefinitionsOnlyWithTheirTypes) {
    // Left out are the undefined `U` and `w` symbols, the `N` debugging entry, the `$a` and
    // `.Lstart` marks of the assembler, and lines that do not parse, such as `no type here`, whose
    // second word is not a single letter. `weak_one` stays, since a capital `W` is a weak symbol
    // with a definition. The case of the letter is kept because it tells a global `T` from a local
    // `t`.
    EXPECT_EQ(described(defined_symbols(listing, "")),
              (std::vector<std::string>{"count_len T", "helper t", "use T", "weak_one W",
                                        "_Z12count_lengthPKc T"}));
}

TEST(DefinedSymbols, ThePlatformsUnderscoreTakenOff) {
    // The prefix comes off once, so `__helper` becomes `_helper`. A symbol that is nothing but the
    // prefix keeps it, as it would otherwise have an empty name.
    const auto symbols = defined_symbols("_count_length T 0 4\n_ T 8 4\n__helper t 10 2\n", "_");
    EXPECT_EQ(described(symbols), (std::vector<std::string>{"count_length T", "_ T", "_helper t"}));
}

// `readelf -sW` of an ARM object.
constexpr const char* table = "\n"
                              "Symbol table '.symtab' contains 9 entries:\n"
                              "   Num:    Value  Size Type    Bind   Vis      Ndx Name\n"
                              "     0: 00000000     0 NOTYPE  LOCAL  DEFAULT  UND \n"
                              "     1: 00000000     0 SECTION LOCAL  DEFAULT    1 .text\n"
                              "     4: 00000000     0 NOTYPE  LOCAL  DEFAULT    1 $a\n"
                              "     5: 00000000     0 NOTYPE  LOCAL  DEFAULT    1 helper\n"
                              "     7: 00000000     0 NOTYPE  GLOBAL DEFAULT    1 count_length\n"
                              "     8: 00000020    24 FUNC    GLOBAL DEFAULT    1 copy_into\n"
                              "     9: 00000040    24 FUNC    WEAK   DEFAULT    1 upper_in_place\n"
                              "    10: 00000060     4 OBJECT  GLOBAL DEFAULT    2 count\n";

TEST(ElfSymbolType, TheTypeOfAGlobalOrWeakSymbol) {
    // `NOTYPE` is an answer in itself: the symbol was found but carries no type, which differs
    // from the empty result for a symbol not found.
    EXPECT_EQ(elf_symbol_type(table, "count_length"), "NOTYPE");
    EXPECT_EQ(elf_symbol_type(table, "copy_into"), "FUNC");
    EXPECT_EQ(elf_symbol_type(table, "upper_in_place"), "FUNC");
    // The whole name has to match. `count` is also the beginning of `count_length`, whose row
    // comes earlier and would give `NOTYPE`; in the same way `length`, below, must not match the
    // end of it.
    EXPECT_EQ(elf_symbol_type(table, "count"), "OBJECT");
    // A local symbol, and one not in the table, have none.
    EXPECT_EQ(elf_symbol_type(table, "helper"), std::nullopt);
    EXPECT_EQ(elf_symbol_type(table, "upper_to_scratch"), std::nullopt);
    EXPECT_EQ(elf_symbol_type(table, "length"), std::nullopt);
}

} // namespace
