| count_length with a getpid system call before its loop.
    .text
    .globl count_length
count_length:
    moveq #20, %d0
    trap #0
    moveq #0, %d0
    rts
