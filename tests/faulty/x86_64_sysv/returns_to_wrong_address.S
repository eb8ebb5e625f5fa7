// Planted fault: count_length leaves a word of its own on the stack, with an address that cannot
// exist (not canonical), so that its ret takes that word for the return address.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text, rax = index and the result, rcx = the
// word left behind (the fault).
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rdi,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  movabsq $0x8000000000000000, %rcx
    pushq   %rcx                    // never popped
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
