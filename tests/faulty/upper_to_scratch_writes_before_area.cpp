// Planted fault: upper_to_scratch keeps a mark in the byte in front of its area, which is not
// its to write.
#include "text_routines.h"

namespace {
// What lies before the area and the area, as one object so that the write is well defined.
char before_and_upper_scratch[16 + text_area_size];
} // namespace

extern "C" char* upper_to_scratch(const char* source) {
    char* const upper_scratch = before_and_upper_scratch + 16;
    std::int32_t index = 0;
    while (source[index] != '\0') {
        const auto byte = static_cast<unsigned char>(source[index]);
        const bool lowercase = byte >= 'a' && byte <= 'z';
        upper_scratch[index] = static_cast<char>(lowercase ? byte - ('a' - 'A') : byte);
        ++index;
    }
    upper_scratch[index] = '\0';
    upper_scratch[-1] = 0x55;
    return upper_scratch;
}
