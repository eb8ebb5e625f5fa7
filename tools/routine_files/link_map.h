#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace routine_files {

// The cross-reference table of a linker's map (GNU ld's, mingw-w64's and lld's `--cref`), to the
// map's end; none when the map has none.
std::optional<std::string_view> cross_reference_table(std::string_view map);

// The file that defines SYMBOL, from the cross-reference table: the first file on the symbol's
// line, which the linker names as it was given to it. None when the table does not list it.
std::optional<std::string> definer_of(std::string_view table, std::string_view symbol);

} // namespace routine_files
