// Planted fault: upper_in_place stores every byte back, a non-letter unchanged, so that only a
// read-only text shows the writes.
#include "text_routines.h"

extern "C" void upper_in_place(char* text) {
    std::int32_t index = 0;
    while (text[index] != '\0') {
        const auto byte = static_cast<unsigned char>(text[index]);
        const bool lowercase = byte >= 'a' && byte <= 'z';
        text[index] = static_cast<char>(lowercase ? byte - ('a' - 'A') : byte);
        ++index;
    }
}
