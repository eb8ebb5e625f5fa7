// Planted fault: upper_to_scratch ends its area with a terminator of its own, in the byte behind
// its 32, which is not its to write; the same value every time, so only a byte the checker put
// there first shows it.
#include "text_routines.h"

namespace {
// The area and what follows it in memory, as one object so that the write is well defined.
char upper_scratch_and_more[text_area_size + 16];
} // namespace

extern "C" char* upper_to_scratch(const char* source) {
    char* const upper_scratch = upper_scratch_and_more;
    std::int32_t index = 0;
    while (source[index] != '\0') {
        const auto byte = static_cast<unsigned char>(source[index]);
        const bool lowercase = byte >= 'a' && byte <= 'z';
        upper_scratch[index] = static_cast<char>(lowercase ? byte - ('a' - 'A') : byte);
        ++index;
    }
    upper_scratch[index] = '\0';
    upper_scratch[text_area_size] = '\0';
    return upper_scratch;
}
