// Planted fault: count_length sets the x87 precision to 24 bits and leaves it so.

    .text
// int32_t count_length(const char* text): rcx = text, rax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    fnstcw  8(%rsp)                 // the x87 control word, in the home space
    andw    $0xFCFF, 8(%rsp)        // the fault: single precision, for the caller too
    fldcw   8(%rsp)
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rcx,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret
