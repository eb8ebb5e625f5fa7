#pragma once

// The routines the checker knows, one row each, made from routines/routine_list.def: how a
// routine is called, what it writes and gives back, and what it must leave there. The calls
// planned for a routine, the checks made on each and the words of its faults all follow from
// its row; a fifth routine is one more row of that list and, where no reference fits, one more
// reference in routine_table.cpp.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How it is called.
enum class takes {
    text,                 // routine(text)
    destination_and_text, // routine(destination, text): destination first
};

// What it writes.
enum class writes {
    nothing,       // the text is read only
    destination,   // text-sized result at the front of the caller's destination
    own_area,      // a text area of its own, in static storage, whose address it gives back
    text_in_place, // the text itself, only the bytes whose reference differs
};

// What it gives back in its result register.
enum class gives_back { nothing, length, own_area };

// In which order it writes.
enum class order {
    any_order,
    front_to_back, // one byte at a time: a destination one byte before the text shows it
};

struct routine_row {
    std::string_view name;
    const void* address; // where the linked routine starts
    takes arguments;
    writes result_in;
    gives_back result;
    // The bytes it must leave where it writes, for a given text (their terminator follows).
    std::string (*reference)(std::string_view text);
    order writes_in;
};

std::span<const routine_row> routine_table();

// The row of the routine of that name; none when the checker knows no such routine.
std::optional<std::size_t> row_named(std::string_view name);

// The rows of the routines that own a text area, which every other routine must leave alone.
std::vector<std::size_t> area_owners();
