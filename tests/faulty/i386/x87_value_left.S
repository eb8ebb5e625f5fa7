// Planted fault: count_length pushes a value on the x87 stack and leaves it there.

    .text
// int32_t count_length(const char* text): edx = text, eax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    fldz                            // the fault: never popped
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%edx,%eax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incl    %eax                    // next byte
    jmp     1b
2:  ret

    .section .note.GNU-stack, "", @progbits
