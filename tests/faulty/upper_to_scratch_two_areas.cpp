// Planted fault: upper_to_scratch takes turns between two areas, so a second call gives back
// another address than the first.
#include "text_routines.h"

namespace {
// The turn is kept well away from the areas, where the checker's markers beside the first area
// do not reach it: the fault shown is then the second address alone.
struct two_areas {
    char areas[2][text_area_size];
    char apart[32];
    int turn;
};
two_areas scratch;
} // namespace

extern "C" char* upper_to_scratch(const char* source) {
    char* upper_scratch = scratch.areas[scratch.turn];
    scratch.turn = 1 - scratch.turn;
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
