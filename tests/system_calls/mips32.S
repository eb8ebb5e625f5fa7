# count_length with a getpid system call before its loop.
    .text
    .globl count_length
    .set noreorder
count_length:
    li $v0, 4020
    syscall
    move $v0, $zero
    jr $ra
    nop
