// Code that runs before any check and takes all the memory it can get.
#include <stdlib.h>
#include <string.h>

__attribute__((constructor)) static void eat(void) {
    for (;;) {
        char* block = malloc(1 << 24);
        if (block == NULL) {
            break;
        }
        memset(block, 1, 1 << 24);
    }
}

int count_length(const char* text) {
    int i = 0;
    while (text[i] != 0) {
        i++;
    }
    return i;
}
