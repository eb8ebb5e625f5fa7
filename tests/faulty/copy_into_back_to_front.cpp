// Planted fault: copy_into measures the text, then copies from its terminator back to its first
// byte: the same result apart, wrong where the destination lies just before the source.
#include "text_routines.h"

extern "C" void copy_into(char* destination, const char* source) {
    std::int32_t length = 0;
    while (source[length] != '\0') {
        ++length;
    }
    for (std::int32_t index = length; index >= 0; --index) {
        destination[index] = source[index];
    }
}
