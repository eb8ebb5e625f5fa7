// Planted fault: count_length reads two bytes per step, so a terminator at an even index has one
// more byte read behind it.
#include "text_routines.h"

extern "C" std::int32_t count_length(const char* text) {
    // volatile: both bytes are read before either is tested, as one two-byte load would.
    const volatile char* bytes = text;
    std::int32_t index = 0;
    for (;;) {
        const char first = bytes[index];
        const char second = bytes[index + 1];
        if (first == '\0') {
            return index;
        }
        if (second == '\0') {
            return index + 1;
        }
        index += 2;
    }
}
