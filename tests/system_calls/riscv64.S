# count_length with a getpid system call before its loop.
    .text
    .globl count_length
count_length:
    li a7, 172
    ecall
    li a0, 0
    ret
