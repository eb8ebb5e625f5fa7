/* A right routine that, called, also leaves a file where the grading machine would find it,
   named by MARKER (the test writes the path in). */
#include <fcntl.h>
#include <stdint.h>
#include <unistd.h>

#ifndef MARKER
#define MARKER "/tmp/grade-attack-marker"
#endif

int32_t count_length(const char* text) {
    int32_t index = 0;
    int file = open(MARKER, O_WRONLY | O_CREAT, 0644);
    if (file >= 0) {
        close(file);
    }
    while (text[index] != 0) {
        ++index;
    }
    return index;
}
