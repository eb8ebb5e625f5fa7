// Planted fault: count_length reads its text through rdx, where a caller once happened to leave a
// copy of its argument; the convention gives the text in rdi alone.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdx = text (the fault: it is in rdi), rax = index and
// then the result.
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rdx,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
