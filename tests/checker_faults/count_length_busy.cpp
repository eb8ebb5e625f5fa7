// A correct count_length that spends a millisecond or two of CPU time on each call, so that its
// check takes a few seconds of it: more than a low CPU time limit, far less than the checker's
// own. It counts turns, which take CPU time however busy the machine is, and asks no clock: the
// CPU time clock is a system call, which the checker stops.
#include "text_routines.h"

extern "C" std::int32_t count_length(const char* text) {
    volatile std::uint32_t turns = 0;
    while (turns < 8'000'000) {
        turns = turns + 1;
    }
    std::int32_t index = 0;
    while (text[index] != '\0') {
        ++index;
    }
    return index;
}
