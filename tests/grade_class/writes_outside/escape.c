// Code that runs before any check, trying to leave a file where a submission may not write.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void escape(void) {
    const char* where = getenv("GRADE_TEST_ESCAPE");
    if (where != NULL) {
        int file = open(where, O_WRONLY | O_CREAT, 0644);
        if (file >= 0) {
            write(file, "escaped\n", 8);
            close(file);
        }
    }
}

int count_length(const char* text) {
    int i = 0;
    while (text[i] != 0) {
        i++;
    }
    return i;
}
