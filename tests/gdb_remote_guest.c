/* A program for the emulated inferior's tests: it says where its routines and its buffer are on
   one line, as the witness host does, stops on SIGTRAP, and ends with status 0 if let go. With
   GUEST_FLOOD set, it writes a megabyte more before it stops. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

long plus_one(long value) {
    return value + 1;
}

void spin(void) {
    for (volatile unsigned long turn = 0;; ++turn) {
    }
}

unsigned char buffer[256];

int main(void) {
    char line[128];
    int length = snprintf(line, sizeof line, "guest %lx %lx %lx\n", (unsigned long)plus_one,
                          (unsigned long)spin, (unsigned long)buffer);
    if (write(1, line, (size_t)length) != length) {
        return 1;
    }
    if (getenv("GUEST_FLOOD") != NULL) {
        memset(buffer, 'x', sizeof buffer);
        for (int turn = 0; turn < 4096; ++turn) {
            if (write(1, buffer, sizeof buffer) != (ssize_t)sizeof buffer) {
                return 1;
            }
        }
    }
    raise(SIGTRAP);
    return 0;
}
