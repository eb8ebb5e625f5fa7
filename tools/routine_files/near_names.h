#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace routine_files {

// The fewest insertions, deletions and replacements of a byte that turn one text into the other.
std::size_t edit_distance(std::string_view first, std::string_view second);

// Whether a name looks like the routine's: the same but for case and underscores, one that holds
// it, a shortening of five letters or more, or a misspelling of two letters at most.
bool looks_like(std::string_view name, std::string_view routine);

// The names a C++ compiler encoded in a mangled symbol (_Z4copyPcPKc: copy).
std::vector<std::string> mangled_names(std::string_view symbol);

} // namespace routine_files
