// Planted fault: count_length puts another address in place of its return address, one where
// no code lies, so that its ret goes there.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text, rax = index and the result.
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rdi,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  popq    %rcx                    // the return address, dropped (the fault)
    pushq   $16                     // and one where no code lies in its place
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
