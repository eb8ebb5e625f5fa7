// Planted fault: count_length puts its length in al alone, so that the upper bits of eax, part of
// the int32_t it gives back, are whatever the caller left in rax.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text, rcx = index, al = the length (the fault:
// eax is the result).
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    xorl    %ecx, %ecx              // index = 0
1:  cmpb    $0, (%rdi,%rcx)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rcx                    // next byte
    jmp     1b
2:  movb    %cl, %al                // the length, in the low byte only
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
