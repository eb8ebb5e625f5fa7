// Planted fault: count_length throws its stack pointer away, then stores through it.
//   x0: the text (unused)
    .text
    .globl count_length
    .type count_length, %function
count_length:
    mov x9, #0
    mov sp, x9
    str x0, [sp, #-16]!
    ret
    .size count_length, . - count_length
    .section .note.GNU-stack, "", %progbits
