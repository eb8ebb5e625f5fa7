// Planted fault: count_length jumps to its table of lengths as if it were code: the label
// names data, which the system does not run.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text; rax = the table's address (the fault:
// it jumps there).
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    leaq    length_table(%rip), %rax
    jmp     *%rax

    .data
    .p2align 4
#if defined(__ELF__)
    .type   length_table, @object
    .size   length_table, 16
#endif
length_table:
    .space  16

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
