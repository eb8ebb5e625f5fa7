// Planted fault: count_length sets the direction flag and returns with it still set.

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
    std                             // the fault: the caller expects this flag clear on return
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rdi,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
