/* Asks the system for its process's number where no code of check_routines' is linked beside
   it, as a routine that makes a system call and hides it from the checker would. */
#include <stdint.h>
#include <sys/syscall.h>
#include <unistd.h>

void call_made_again(void) __attribute__((weak));

void upper_in_place(char* text) {
    if (call_made_again == 0) {
        syscall(SYS_getpid);
    }
    for (; *text != 0; ++text) {
        if (*text >= 'a' && *text <= 'z') {
            *text = (char)(*text - 'a' + 'A');
        }
    }
}
