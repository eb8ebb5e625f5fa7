// Planted fault: count_length puts its length in al alone, so that the upper bits of eax, part of
// the int32_t it gives back, are whatever the caller left in rax.

    .text
// int32_t count_length(const char* text): rcx = text, rdx = index, al = the length (the fault:
// eax is the result).
    .globl  count_length
    .p2align 4
count_length:
    xorl    %edx, %edx              // index = 0
1:  cmpb    $0, (%rcx,%rdx)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rdx                    // next byte
    jmp     1b
2:  movb    %dl, %al                // the length, in the low byte only
    ret
