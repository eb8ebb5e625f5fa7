@ count_length with a getpid system call before its loop; its literal pool must not count.
    .syntax unified
    .text
    .globl count_length
    .type count_length, %function
count_length:
    mov r7, #20
    svc #0
    mov r0, #0
    bx lr
    .globl copy_into
    .type copy_into, %function
copy_into:
    ldr r2, =0xef000011
    bx lr
    .ltorg
