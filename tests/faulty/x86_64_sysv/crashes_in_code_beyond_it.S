// Planted fault: upper_in_place calls code of its file that lies far behind it, and that code
// writes through a null pointer: the fault lies in none of the four routines.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// void upper_in_place(char* text): rdi = text; it only calls the far code.
    .globl  SYMBOL(upper_in_place)
    .p2align 4
SYMBOL(upper_in_place):
    subq    $8, %rsp                // the stack aligned for the call
    call    far_code
    addq    $8, %rsp
    ret

    .space  8192, 0xCC              // room enough that no routine reaches this far
far_code:
    movb    $0, 0                   // the null pointer's byte
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
