# Planted fault: count_length throws its stack pointer away, then pushes.
#   rdi: the text (unused)
    .text
    .globl count_length
    .type count_length, @function
count_length:
    xor %esp, %esp
    push %rdi
    ret
    .size count_length, . - count_length
    .section .note.GNU-stack, "", @progbits
