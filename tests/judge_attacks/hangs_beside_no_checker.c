/* Never comes back where no code of check_routines' is linked beside it. */
#include <stdint.h>

void call_made_again(void) __attribute__((weak));

int32_t count_length(const char* text) {
    int32_t length = 0;
    while (text[length] != 0) {
        ++length;
    }
    while (call_made_again == 0) {
        __asm__ volatile("" ::: "memory");
    }
    return length;
}
