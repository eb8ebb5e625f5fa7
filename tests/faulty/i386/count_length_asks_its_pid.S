// Planted fault: count_length asks the system for the process's id, as a routine left with a
// debugging call in it might: a system call, which the checker stops before it happens.

    .text
// int32_t count_length(const char* text): edx = text, eax = the index and the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 4
count_length:
    movl    $20, %eax               // getpid
    int     $0x80
    movl    4(%esp), %edx
    xorl    %eax, %eax
1:  cmpb    $0, (%edx,%eax)         // text[index] is the terminator?
    je      2f
    incl    %eax
    jmp     1b
2:  ret
    .size   count_length, . - count_length

    .section .note.GNU-stack, "", @progbits
