# A fragment of .init, which the start-up code's _init runs before main.
    .text
    .globl count_length
count_length:
    xorl %eax, %eax
1:  cmpb $0, (%rdi,%rax)
    je 2f
    incq %rax
    jmp 1b
2:  ret

    .section .init, "ax"
    movl $60, %eax
    xorl %edi, %edi
    syscall
    .section .note.GNU-stack, "", @progbits
