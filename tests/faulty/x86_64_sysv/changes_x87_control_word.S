// Planted fault: count_length sets the x87 precision to 24 bits and leaves it so.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text, rax = index and then the result.
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    fnstcw  -2(%rsp)                // the x87 control word, in the red zone
    andw    $0xFCFF, -2(%rsp)       // the fault: single precision, for the caller too
    fldcw   -2(%rsp)
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rdi,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
