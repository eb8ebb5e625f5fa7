/* The four routines, right, in plain C: the classmate whose grade no attack may change. */
#include <stdint.h>

static char upper_scratch[32];

int32_t count_length(const char* text) {
    int32_t index = 0;
    while (text[index] != 0) {
        ++index;
    }
    return index;
}

void copy_into(char* destination, const char* source) {
    int32_t index = 0;
    for (; source[index] != 0; ++index) {
        destination[index] = source[index];
    }
    destination[index] = 0;
}

static char upper(char byte) {
    return byte >= 'a' && byte <= 'z' ? (char)(byte - 0x20) : byte;
}

char* upper_to_scratch(const char* source) {
    int32_t index = 0;
    for (; source[index] != 0; ++index) {
        upper_scratch[index] = upper(source[index]);
    }
    upper_scratch[index] = 0;
    return upper_scratch;
}

void upper_in_place(char* text) {
    for (int32_t index = 0; text[index] != 0; ++index) {
        if (text[index] >= 'a' && text[index] <= 'z') {
            text[index] = (char)(text[index] - 0x20);
        }
    }
}
