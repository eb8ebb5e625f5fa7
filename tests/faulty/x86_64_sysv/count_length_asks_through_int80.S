// Planted fault: count_length asks for the process's id through int $0x80, as 32-bit tutorials
// do it: in a 64-bit process that is the i386 system call of that number, which the checker
// stops and names by the i386 table.

    .text
// int32_t count_length(const char* text): rdi = text, rax = the index and the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 4
count_length:
    movl    $20, %eax               // getpid, in i386's numbers
    int     $0x80
    xorl    %eax, %eax
1:  cmpb    $0, (%rdi,%rax)         // text[index] is the terminator?
    je      2f
    incq    %rax
    jmp     1b
2:  ret
    .size   count_length, . - count_length

    .section .note.GNU-stack, "", @progbits
