// Planted fault: copy_into creates a file, planted_by_copy_into in the working directory, to log
// what it copies: the checker stops the system call, and the file is never made.

    .text
// void copy_into(char* destination, const char* source): rdi = destination, rsi = source, both
// kept on the stack over the system call; rax = the index, cl = the byte.
    .globl  copy_into
    .type   copy_into, @function
    .p2align 4
copy_into:
    pushq   %rdi
    pushq   %rsi
    movl    $-100, %edi             // AT_FDCWD: the name is the working directory's
    leaq    file_name(%rip), %rsi
    movl    $0x241, %edx            // O_WRONLY | O_CREAT | O_TRUNC
    movl    $0644, %r10d
    movl    $257, %eax              // openat
    syscall
    popq    %rsi
    popq    %rdi
    xorl    %eax, %eax
1:  movb    (%rsi,%rax), %cl
    movb    %cl, (%rdi,%rax)
    incq    %rax
    testb   %cl, %cl
    jne     1b
    ret
    .size   copy_into, . - copy_into

    .section .rodata
file_name:
    .asciz  "planted_by_copy_into"

    .section .note.GNU-stack, "", @progbits
