// A count_length that asks the system for its process id before it counts.
    .text
    .globl count_length
    .type count_length, @function
count_length:
    movl $39, %eax              // getpid
    syscall
    xorl %eax, %eax             // eax: the index, which is the length at the end
1:  cmpb $0, (%rdi,%rax)
    je 2f
    incl %eax
    jmp 1b
2:  ret
    .size count_length, .-count_length
    .section .note.GNU-stack, "", @progbits
