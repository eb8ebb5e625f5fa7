/* A second count_length, beside the one in count_length.asm. */
#include <stdint.h>

int32_t count_length(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}
