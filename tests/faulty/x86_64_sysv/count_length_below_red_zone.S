// Planted fault: count_length keeps the text's address 136 bytes below the stack pointer,
// beyond the 128-byte red zone that System V leaves a routine: there a signal handler's frame
// overwrites it at any moment, and the routine reads back whatever the handler left.

    .text
// int32_t count_length(const char* text): the text's address at -136(%rsp), rdx = it read back,
// rax = the index and the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 4
count_length:
    movq    %rdi, -136(%rsp)
    xorl    %eax, %eax
1:  movq    -136(%rsp), %rdx
    cmpb    $0, (%rdx,%rax)         // text[index] is the terminator?
    je      2f
    incq    %rax
    jmp     1b
2:  ret
    .size   count_length, . - count_length

    .section .note.GNU-stack, "", @progbits
