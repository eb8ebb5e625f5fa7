#pragma once

// Which bytes beside a routine's own area are nobody's: those the checker may watch for writes.
// The program's symbols give bytes to the student's own data, a counter kept right behind the
// area say, and a write there is the routine's right.

#include "code_symbols.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct free_margins {
    std::size_t before = 0; // free bytes right in front of the area
    std::size_t behind = 0; // and right behind its `size` bytes
};

// The bytes in front of and behind the `size` bytes from `area`, at most `at_most` each side,
// up to the nearest byte that `symbols` (in the order of their addresses) give to a symbol other
// than the area's own. A symbol with a size holds its bytes; a label without one holds those up
// to the next symbol's start, all that follow where none does. The area's own symbol is the one
// whose bytes hold its first, or that starts among its bytes. The linker's place marks
// (__bss_start, _end and the like) hold nothing.
free_margins free_beside(const std::vector<program_symbol>& symbols, std::uintptr_t area,
                         std::size_t size, std::size_t at_most);
