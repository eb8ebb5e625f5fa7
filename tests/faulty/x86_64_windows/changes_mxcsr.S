// Planted fault: count_length sets SSE rounding toward zero in MXCSR and leaves it so.

    .text
// int32_t count_length(const char* text): rcx = text, rax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    stmxcsr 8(%rsp)                 // MXCSR, in the home space
    orl     $0x6000, 8(%rsp)        // the fault: rounding toward zero, for the caller too
    ldmxcsr 8(%rsp)
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rcx,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret
