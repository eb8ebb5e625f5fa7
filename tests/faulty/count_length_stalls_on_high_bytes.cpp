// Planted fault: count_length takes bytes as signed and only steps over positive ones, so it
// never gets past a byte from 0x80 to 0xFF.
#include "text_routines.h"

extern "C" std::int32_t count_length(const char* text) {
    std::int32_t index = 0;
    while (text[index] != '\0') {
        if (static_cast<signed char>(text[index]) > 0) {
            ++index;
        }
    }
    return index;
}
