// Planted fault: copy_into copies the bytes of the text but not its terminator.
#include "text_routines.h"

extern "C" void copy_into(char* destination, const char* source) {
    for (std::int32_t index = 0; source[index] != '\0'; ++index) {
        destination[index] = source[index];
    }
}
