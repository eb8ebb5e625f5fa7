#pragma once

#include "symbols.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace routine_files {

// One of the user's files: its path as the build names it, its text, and the symbols its object
// defines.
struct UserFile {
    std::string source;
    std::string text;
    std::vector<Symbol> symbols;
};

// What the check says: its lines, written as a compiler writes its diagnostics,
// `file:line: error: ...`, so that they are found as one; and whether the build must stop.
struct Verdict {
    std::vector<std::string> lines;
    bool stops = false;
};

// The `readelf -sW` table of the object of the file at an index, on 32-bit ARM where a routine
// must be typed as a function; empty where types are not checked.
using TypeTables = std::function<std::string(std::size_t file)>;

// Stops the build when one of the user's files defines none of the routines as a global C
// symbol: the project's C++ version would then be linked in its place and every check would pass
// on it. Names what the file defines that looks like a routine, and the fix. A file that defines
// some of them only gets a warning for a lookalike of one that no file defines. A routine that
// two files define stops it too, both files named rather than left to the linker's words; so
// does, with TYPE_TABLES, a routine not typed as a function.
Verdict check_files(const std::vector<UserFile>& files, const std::vector<std::string>& routines,
                    const TypeTables& type_tables = {});

// The line of TEXT where a name is defined: its label (`name:`) or its function (`name(`), else
// the first line that holds it as a word; none when none does.
std::optional<std::size_t> line_of_name(std::string_view text, std::string_view name);

// How to give a routine to the program from a file of this kind, when it is there file-local.
std::string make_global_fix(std::string_view source, std::string_view routine);

} // namespace routine_files
