/* Planted fault: upper_in_place gives up on a text by calling abort(). Where the checker stops
   system calls, the first that abort() makes is stopped, and named instead. */
#include <stdlib.h>

void upper_in_place(char* text) {
    if (text[0] == '\0') {
        abort();
    }
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') {
            *text = (char)(*text - ('a' - 'A'));
        }
    }
}
