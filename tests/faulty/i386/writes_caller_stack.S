// Planted fault: count_length keeps its index in a word above its argument, as if the stack
// there were its own, and so overwrites its caller's.

    .text
// int32_t count_length(const char* text): edx = text, 12(%esp) = index (the fault),
// eax = the byte's index while it is tested, and then the result.
    .globl  count_length
    .p2align 4
count_length:
    movl    4(%esp), %edx           // text
    movl    $0, 12(%esp)            // index = 0, in the caller's stack
1:  movl    12(%esp), %eax
    cmpb    $0, (%edx,%eax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incl    12(%esp)                // next byte
    jmp     1b
2:  ret

    .section .note.GNU-stack, "", @progbits
