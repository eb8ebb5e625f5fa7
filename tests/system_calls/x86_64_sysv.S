// count_length with a getpid system call before its loop.
    .text
    .globl count_length
count_length:
    movl $39, %eax
    syscall
    xorl %eax, %eax
    ret
