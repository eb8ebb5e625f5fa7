// Planted fault: count_length sets the alignment-check flag and returns with it set, so that
// its caller's first unaligned access faults.

    .text
// int32_t count_length(const char* text): edx = text, eax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    pushfl
    orl     $0x40000, (%esp)        // the fault: EFLAGS.AC, left set
    popfl
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%edx,%eax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incl    %eax                    // next byte
    jmp     1b
2:  ret

    .section .note.GNU-stack, "", @progbits
