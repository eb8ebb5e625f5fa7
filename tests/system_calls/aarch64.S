// count_length with a getpid system call before its loop.
    .text
    .globl count_length
count_length:
    mov x8, #172
    svc #0
    mov x0, #0
    ret
