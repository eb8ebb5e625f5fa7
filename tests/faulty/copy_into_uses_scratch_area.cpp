// Planted fault: copy_into builds its copy in upper_to_scratch's area first, which is that
// routine's own; both routines are defined here, since they share the area.
#include "text_routines.h"

namespace {
char upper_scratch[text_area_size];
}

extern "C" char* upper_to_scratch(const char* source) {
    std::int32_t index = 0;
    while (source[index] != '\0') {
        const auto byte = static_cast<unsigned char>(source[index]);
        const bool lowercase = byte >= 'a' && byte <= 'z';
        upper_scratch[index] = static_cast<char>(lowercase ? byte - ('a' - 'A') : byte);
        ++index;
    }
    upper_scratch[index] = '\0';
    return upper_scratch;
}

extern "C" void copy_into(char* destination, const char* source) {
    std::int32_t index = 0;
    while (source[index] != '\0') {
        upper_scratch[index] = source[index];
        ++index;
    }
    upper_scratch[index] = '\0';
    for (index = 0; upper_scratch[index] != '\0'; ++index) {
        destination[index] = upper_scratch[index];
    }
    destination[index] = '\0';
}
