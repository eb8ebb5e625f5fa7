// Planted fault: count_length asks the system for the process's id, as a routine left with a
// debugging call in it might: a system call, which the checker stops before it happens.

    .text
// int32_t count_length(const char* text): rdi = text, rax = the index and the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 4
count_length:
    movl    $39, %eax               // getpid
    syscall
    xorl    %eax, %eax
1:  cmpb    $0, (%rdi,%rax)         // text[index] is the terminator?
    je      2f
    incq    %rax
    jmp     1b
2:  ret
    .size   count_length, . - count_length

    .section .note.GNU-stack, "", @progbits
