// Planted fault: upper_to_scratch ends the range a to z one byte early, so z stays lowercase.
#include "text_routines.h"

extern "C" char* upper_to_scratch(const char* source) {
    static char upper_scratch[text_area_size];
    std::int32_t index = 0;
    while (source[index] != '\0') {
        const auto byte = static_cast<unsigned char>(source[index]);
        const bool lowercase = byte >= 'a' && byte < 'z';
        upper_scratch[index] = static_cast<char>(lowercase ? byte - ('a' - 'A') : byte);
        ++index;
    }
    upper_scratch[index] = '\0';
    return upper_scratch;
}
