/* upper_in_place, and count_length under a shortened name; `unused` draws the compiler's
   warning. */
#include <stdint.h>

int32_t count_len(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

void upper_in_place(char* text) {
    /* cppcheck-suppress unusedVariable */
    int unused;
    for (int32_t index = 0; text[index] != '\0'; ++index) {
        if (text[index] >= 'a' && text[index] <= 'z') {
            text[index] = (char)(text[index] - 'a' + 'A');
        }
    }
}
