// A correct count_length that spends a millisecond of CPU time on each call, so that its check
// takes a few seconds of it: more than a low CPU time limit, far less than the checker's own.
#include "text_routines.h"

#include <time.h>

namespace {

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

extern "C" std::int32_t count_length(const char* text) {
    for (const double start = cpu_seconds(); cpu_seconds() - start < 0.001;) {
    }
    std::int32_t index = 0;
    while (text[index] != '\0') {
        ++index;
    }
    return index;
}
