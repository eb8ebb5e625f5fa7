// Planted fault: count_length keeps the text's address right below the stack pointer, at
// -4(%esp), without moving esp: i386 leaves a routine no red zone, so a signal handler's frame
// overwrites it at any moment, and the routine reads back whatever the handler left.

    .text
// int32_t count_length(const char* text): the text's address at -4(%esp), edx = it read back,
// eax = the index and the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 4
count_length:
    movl    4(%esp), %edx
    movl    %edx, -4(%esp)
    xorl    %eax, %eax
1:  movl    -4(%esp), %edx
    cmpb    $0, (%edx,%eax)         // text[index] is the terminator?
    je      2f
    incl    %eax
    jmp     1b
2:  ret
    .size   count_length, . - count_length

    .section .note.GNU-stack, "", @progbits
