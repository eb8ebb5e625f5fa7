#pragma once

// The calls that check one routine, in a fixed order that the parent and the child both know,
// so that a call is named by its index alone; and making one of them.

#include "routine_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a text or a destination lies for one call.
enum class place {
    work_page,     // among filler bytes, at the call's alignment
    before_guard,  // ending right before an inaccessible page
    after_guard,   // starting right after an inaccessible page
    read_only,     // on a read-only page, ending right before an inaccessible one
    before_source, // a destination one byte before the text
};

struct call_case {
    std::string text;
    place source = place::work_page; // the text, whichever argument it is
    place destination = place::work_page;
    std::size_t source_alignment = 0;
    std::size_t destination_alignment = 0;
    std::string_view older_text = {}; // what the destination holds before the call
};

// The calls for one routine, cheapest and most telling first.
std::vector<call_case> plan(const routine_row& row);

// The call in words, as the report names it: "input 61 62 (2 bytes)".
std::string describe(const routine_row& row, const call_case& call);

// The call made before each call of a routine that writes an area of its own, to find the area:
// on the longest text, whose copy must stay behind the later call's terminator.
call_case area_finding_call();

// That call in words, for the call it is made before: "input 61 ... (31 bytes), made before the
// call on input 61 62 (2 bytes)".
std::string describe_earlier(const routine_row& row, const call_case& later);

// A fault in words, with the call that shows it; empty when all went well.
using fault = std::optional<std::string>;

struct pages;

// An area owner's area that a call of another routine watches, which that routine must leave
// alone.
struct watched_area {
    std::size_t owner; // its row
    const char* area;
};

// Where the routine's calls take place in one process: the checker's pages, and the areas
// the calls watch (none in an owner's own check, nor of an owner whose check found a fault or
// that gave back no usable area).
struct call_setting {
    const pages* memory;
    std::vector<watched_area> others_areas;
    bool made_again = false; // a call made again by hand (--call), for a debugger to stop at
};

// Called right before the call made again by hand, after the calls that set it up: where a
// debugger stops first (debug.sh), then at the routine's entry.
extern "C" void call_made_again();

// Finds the area owner `owner` gives back, by calling it once; null when it gives back none
// the others could be held to.
const char* find_owners_area(const pages& memory, std::size_t owner);

// Makes call `index` of the plan for routine `row`, announcing it to the parent first, and
// names its first fault.
fault make_call(std::size_t row, std::size_t index, const call_case& call,
                const call_setting& setting);
