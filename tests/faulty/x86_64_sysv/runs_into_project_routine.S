// Planted fault: count_length ends in a jump to upper_in_place, a name it took for a label of
// its own; the files define no upper_in_place, so the project's runs, on whatever rdi holds
// by then.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text, then the address to count from (the
// fault: rdx, a register holding no argument), rax = length.
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    movq    %rdx, %rdi
    jmp     SYMBOL(upper_in_place)

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
