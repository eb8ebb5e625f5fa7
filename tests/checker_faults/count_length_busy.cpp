// A correct count_length that spends about a millisecond on each call, turning all the while, so
// that its check takes a few seconds of CPU time: more than a low CPU time limit, far less than
// the checker's own. It reads the monotonic clock, which the C library reads without a system
// call (one would be stopped); the CPU time clock takes one.
#include "text_routines.h"

#include <time.h>

namespace {

double seconds_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

extern "C" std::int32_t count_length(const char* text) {
    for (const double start = seconds_now(); seconds_now() - start < 0.001;) {
    }
    std::int32_t index = 0;
    while (text[index] != '\0') {
        ++index;
    }
    return index;
}
