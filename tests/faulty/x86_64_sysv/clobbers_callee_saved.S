// Planted fault: count_length counts in rbx, which System V asks it to keep, and never puts it back.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text, rbx = index (not saved: the fault),
// rax = the result.
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    xorl    %ebx, %ebx              // index = 0, over whatever the caller kept in rbx
1:  cmpb    $0, (%rdi,%rbx)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rbx                    // next byte
    jmp     1b
2:  movq    %rbx, %rax              // the length is the result; rbx stays changed
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
