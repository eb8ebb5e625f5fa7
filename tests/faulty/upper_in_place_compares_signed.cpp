// Planted fault: upper_in_place tests the upper end of a to z on the byte taken as signed, so
// that 0x80 to 0xFF, negative that way, pass as lowercase letters too.
#include "text_routines.h"

extern "C" void upper_in_place(char* text) {
    std::int32_t index = 0;
    while (text[index] != '\0') {
        const auto byte = static_cast<unsigned char>(text[index]);
        const auto as_signed = static_cast<signed char>(text[index]);
        if (byte >= 'a' && as_signed <= 'z') {
            text[index] = static_cast<char>(byte - ('a' - 'A'));
        }
        ++index;
    }
}
