/*
 * Counts the bytes before the first zero byte, so an empty text gives 0.
 */
#include "text_routines.h"

extern "C" std::int32_t count_length(const char* text) {
    std::int32_t index = 0;
    while (text[index] != '\0') {
        ++index;
    }
    return index;
}
