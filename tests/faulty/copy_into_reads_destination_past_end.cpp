// Planted fault: copy_into looks at the destination's byte behind the terminator it wrote, as
// a routine that would stop at an old terminator might.
#include "text_routines.h"

namespace {
volatile char seen_behind = 0;
}

extern "C" void copy_into(char* destination, const char* source) {
    std::int32_t index = 0;
    while (source[index] != '\0') {
        destination[index] = source[index];
        ++index;
    }
    destination[index] = '\0';
    seen_behind = destination[index + 1];
}
