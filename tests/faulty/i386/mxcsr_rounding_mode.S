// Planted fault: count_length sets SSE's rounding mode to truncate and does not set it back.

    .text
// int32_t count_length(const char* text): edx = text, eax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    subl    $4, %esp
    stmxcsr (%esp)
    orl     $0x6000, (%esp)         // the fault: rounding toward zero, kept
    ldmxcsr (%esp)
    addl    $4, %esp
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%edx,%eax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incl    %eax                    // next byte
    jmp     1b
2:  ret

    .section .note.GNU-stack, "", @progbits
