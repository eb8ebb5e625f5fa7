/* count_length under a name of its own. */
#include <stdint.h>

int32_t countLength(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}
