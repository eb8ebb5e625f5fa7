// Planted fault: upper_to_scratch takes a text that fills its area for an error and ends the
// program; the other routines, whose checks call it once to find its area, must still be ok.
#include "text_routines.h"

#include <cstdlib>

namespace {
char upper_scratch[text_area_size];
}

extern "C" char* upper_to_scratch(const char* source) {
    std::int32_t index = 0;
    while (source[index] != '\0') {
        if (index == text_area_size - 2) {
            std::exit(3);
        }
        const auto byte = static_cast<unsigned char>(source[index]);
        const bool lowercase = byte >= 'a' && byte <= 'z';
        upper_scratch[index] = static_cast<char>(lowercase ? byte - ('a' - 'A') : byte);
        ++index;
    }
    upper_scratch[index] = '\0';
    return upper_scratch;
}
