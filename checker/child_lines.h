#pragma once

// The parent's taking in of the lines its child sends (protocol.h), alike on every platform.

#include "platform.h"

#include <cstdint>
#include <string>
#include <string_view>

// Takes in one whole line from the child, without its line feed: a crash line becomes
// outcome.crashed (its code named by `code_words`), a cannot-check line stops the checker, any
// other becomes outcome.last_line.
void take_line(std::string_view line, child_outcome& outcome,
               std::string (*code_words)(std::uintptr_t code));
