/* The process the judge makes its calls in: the student's routines and this file, nothing of the
   checker. Before any of the student's code can run it maps the memory the calls need, says
   where on one line, and stops itself; from then on the judge alone runs it, from outside, and
   believes nothing it says. In the grading kit the routines are referred to weakly
   (grade/weak_routines.h), so that one left out is a null address; elsewhere the project's C++
   versions fill in for them, as they do in check_routines. */
#ifdef WITNESS_ROUTINES_WEAK
#include "weak_routines.h"
#endif

#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#define ROUTINE(name, ...) void name(void);
#include "routine_list.def"
#undef ROUTINE

enum { data_pages = 16, stack_pages = 16 };

/* Pages readable and writable, with an inaccessible page on either side, so that a read or a
   write past either end faults. */
static uintptr_t guarded_pages(size_t page, size_t count) {
    const size_t bytes = (count + 2) * page;
    /* cppcheck-suppress invalidFunctionArg ; no file behind anonymous pages */
    unsigned char* all = mmap(NULL, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (all == MAP_FAILED || mprotect(all + page, count * page, PROT_READ | PROT_WRITE) != 0) {
        perror("witness_host: cannot map its pages");
        exit(2);
    }
    return (uintptr_t)(all + page);
}

int main(void) {
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    const uintptr_t data = guarded_pages(page, data_pages);
    const uintptr_t stack = guarded_pages(page, stack_pages);
    /* The return address of every call: a fetch there faults, and so the judge sees it back. */
    /* cppcheck-suppress invalidFunctionArg ; no file behind anonymous pages */
    void* trap = mmap(NULL, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (trap == MAP_FAILED) {
        perror("witness_host: cannot map its trap page");
        return 2;
    }
    printf("witness %jx %jx %jx %jx", (uintmax_t)data, (uintmax_t)(data_pages * page),
           (uintmax_t)(stack + stack_pages * page), (uintmax_t)(uintptr_t)trap);
#define ROUTINE(name, ...) printf(" %jx", (uintmax_t)(uintptr_t)&name);
#include "routine_list.def"
#undef ROUTINE
    printf("\n");
    if (fflush(stdout) != 0) {
        /* cppcheck-suppress memleak ; its pages are the process's for as long as it runs */
        return 2;
    }
    (void)raise(SIGTRAP);
    /* Reached only when nobody traces it. */
    /* cppcheck-suppress memleak ; its pages are the process's for as long as it runs */
    return 2;
}
