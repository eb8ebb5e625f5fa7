/* A file of the user's that defines none of the routines, only a helper of its own. */
#include <stdint.h>

int32_t my_strlen(const char* text) {
    int32_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}
