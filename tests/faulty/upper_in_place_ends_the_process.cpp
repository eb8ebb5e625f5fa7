// Planted fault: upper_in_place ends the program on an empty text, as a routine that takes an
// empty text for an error might.
#include "text_routines.h"

#include <cstdlib>

extern "C" void upper_in_place(char* text) {
    if (text[0] == '\0') {
        std::exit(0);
    }
    for (std::int32_t index = 0; text[index] != '\0'; ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte >= 'a' && byte <= 'z') {
            text[index] = static_cast<char>(byte - ('a' - 'A'));
        }
    }
}
