// Planted fault: count_length looks at the byte before each one, as a routine that counts
// words by their first letters might, and so reads the byte before the text.
#include "text_routines.h"

namespace {
volatile char word_starts = 0;
}

extern "C" std::int32_t count_length(const char* text) {
    std::int32_t index = 0;
    while (text[index] != '\0') {
        if (text[index - 1] == ' ') {
            word_starts = static_cast<char>(word_starts + 1);
        }
        ++index;
    }
    return index;
}
