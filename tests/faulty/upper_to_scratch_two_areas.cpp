// Planted fault: upper_to_scratch takes turns between two areas, so a second call gives back
// another address than the first.
#include "text_routines.h"

extern "C" char* upper_to_scratch(const char* source) {
    static char areas[2][text_area_size];
    static int turn = 0;
    char* upper_scratch = areas[turn];
    turn = 1 - turn;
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
