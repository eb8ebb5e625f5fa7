// A correct count_length that takes a millisecond a call, so that a check of it lasts long
// enough to be stopped or signalled half-way through.
#include "text_routines.h"

#include <time.h>

extern "C" std::int32_t count_length(const char* text) {
    const timespec millisecond{0, 1'000'000};
    nanosleep(&millisecond, nullptr);
    std::int32_t index = 0;
    while (text[index] != '\0') {
        ++index;
    }
    return index;
}
