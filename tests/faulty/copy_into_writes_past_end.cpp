// Planted fault: copy_into copies one byte too many, the one behind the source's terminator.
#include "text_routines.h"

extern "C" void copy_into(char* destination, const char* source) {
    std::int32_t index = 0;
    while (source[index] != '\0') {
        destination[index] = source[index];
        ++index;
    }
    destination[index] = '\0';
    destination[index + 1] = source[index + 1];
}
