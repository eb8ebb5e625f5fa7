// Planted fault: count_length loads a value on the x87 stack and never pops it.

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
    fld1                            // the fault: the x87 stack must be empty on return
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rdi,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
