#pragma once

#include <cstddef>
#include <cstdint>

// A text is a run of bytes ended by a zero byte; a text area holds one of at most 31 bytes.
inline constexpr std::size_t text_area_size = 32;

// C linkage, so that a routine written in assembly can stand in for any of these.
extern "C" {

// The number of bytes before the terminator.
std::int32_t count_length(const char* text);

// Writes the text and its terminator to the front of destination, and nothing else.
void copy_into(char* destination, const char* source);

// Makes an uppercase copy of source in a static area of 32 bytes and gives back that area,
// which the next call overwrites.
char* upper_to_scratch(const char* source);

// Turns the letters a to z of the text into A to Z where they stand.
void upper_in_place(char* text);
}
