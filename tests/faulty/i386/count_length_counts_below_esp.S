// Planted fault: count_length keeps its count at -8(%esp), below the stack pointer, where a
// signal handler's frame overwrites it: no crash then, a wrong count.

    .text
// int32_t count_length(const char* text): edx = text, the count at -8(%esp), ecx = the index
// read back, eax = the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 4
count_length:
    movl    4(%esp), %edx
    movl    $0, -8(%esp)
1:  movl    -8(%esp), %ecx
    cmpb    $0, (%edx,%ecx)         // text[count] is the terminator?
    je      2f
    incl    -8(%esp)
    jmp     1b
2:  movl    %ecx, %eax
    ret
    .size   count_length, . - count_length

    .section .note.GNU-stack, "", @progbits
