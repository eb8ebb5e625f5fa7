// Planted fault: count_length keeps its index in the word above its only argument, which is
// its caller's, as compiled code takes it to be.

    .text
// int32_t count_length(const char* text): edx = text, 8(%esp) = index (the fault), eax = the
// byte's index while it is tested, and then the result.
    .globl  count_length
    .p2align 4
count_length:
    movl    4(%esp), %edx           // text
    movl    $0, 8(%esp)             // index = 0, in the caller's stack
1:  movl    8(%esp), %eax
    cmpb    $0, (%edx,%eax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incl    8(%esp)                 // next byte
    jmp     1b
2:  ret

    .section .note.GNU-stack, "", @progbits
