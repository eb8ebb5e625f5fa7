// Code that runs before any check and starts processes without end.
#include <unistd.h>

__attribute__((constructor)) static void multiply(void) {
    for (;;) {
        fork();
    }
}

int count_length(const char* text) {
    int i = 0;
    while (text[i] != 0) {
        i++;
    }
    return i;
}
