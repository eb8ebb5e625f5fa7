// A correct count_length that takes about a millisecond a call, so that a check of it lasts long
// enough to be stopped or signalled half-way through. It spins rather than sleeps: a system call
// would be stopped, and reported as a fault.
#include "text_routines.h"

extern "C" std::int32_t count_length(const char* text) {
    volatile std::uint32_t turns = 0;
    while (turns < 1'000'000) {
        turns = turns + 1;
    }
    std::int32_t index = 0;
    while (text[index] != '\0') {
        ++index;
    }
    return index;
}
