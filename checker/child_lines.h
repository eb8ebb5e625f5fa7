#pragma once

// The lines a child sends of its own, beside those of the checks: what its fault handler saw,
// and why it cannot check. Each platform writes them its own way; the parent reads them alike.

#include "platform.h"

#include <cstdint>
#include <string>
#include <string_view>

// They start with a byte that no line of the checks starts with.
inline constexpr char own_line = '\x01';
// "crash CODE INSTRUCTION ADDRESS ACCESS": the signal or exception, the instruction's address in
// hex, the address touched in hex or `-`, and `r`, `w` or `?`.
inline constexpr std::string_view crash_line = "\x01"
                                               "crash ";
inline constexpr std::string_view cannot_line = "\x01"
                                                "cannot ";

// Takes in one whole line from the child: a line of the checks becomes outcome.last_line, a
// crash line outcome.crashed (its code read in `code_base` and named by `code_words`), and a
// cannot-check line stops the checker.
void take_line(std::string_view line, child_outcome& outcome, int code_base,
               std::string (*code_words)(std::uintptr_t code));
