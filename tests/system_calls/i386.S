// count_length with a getpid system call, the old way and the fast way.
    .text
    .globl count_length
count_length:
    movl $20, %eax
    int $0x80
    xorl %eax, %eax
    ret
    .globl copy_into
copy_into:
    movl $20, %eax
    sysenter
    ret
