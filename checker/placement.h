#pragma once

// Where the texts and areas of a call lie in memory, what surrounds them, and how an address
// a routine touched is named from what it lies next to.

#include "calls.h"
#include "protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The checker's pages, each with an inaccessible page right before and after it.
struct pages {
    char* work;             // sources and destinations among filler bytes, far apart
    char* source_page;      // a text at either end of it touches an inaccessible page
    char* destination_page; // likewise for a destination
};

pages map_checker_pages();

// Makes the inaccessible pages readable: a routine that faults on one then writes it.
void make_guards_readable(const pages& memory);

// A text or an area put in place, and the watched bytes around it.
struct placed {
    char* start = nullptr;
    std::size_t before = 0;
    std::size_t after = 0;
};

// The bytes from `before` ahead of the area to `after` behind its length + 1 bytes.
std::string_view window(const placed& area, std::size_t length);

struct placed_call {
    placed source;
    placed destination; // start is null when the routine takes none
};

// Puts the call's text, and its destination where the routine takes one, in place.
placed_call place_call(const pages& memory, const routine_row& row, const call_case& call);

// A spot in the work page for a text the checker needs beside the call's own.
char* spare_text_spot(const pages& memory);

// Whether an area lies on this thread's stack, near the frame of the caller, or within the
// checker's pages.
bool on_the_stack(const char* area);
bool inside_checker_pages(const pages& memory, const char* area, std::size_t size);

// How many bytes behind an area of `size` bytes can be read without leaving its last page,
// and how many in front of it without leaving its first.
std::size_t readable_behind(const char* area, std::size_t size, std::size_t at_most);
std::size_t readable_before(const char* area, std::size_t at_most);

// An address the routine touched, named from the text or destination it lies next to:
// "1 byte past the terminator", "byte 3 of the read-only source"; empty when it lies near
// neither.
std::string near_what(const routine_row& row, const call_case& call, const call_addresses& at,
                      std::uintptr_t address);
