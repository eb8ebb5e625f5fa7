// count_length with a misspelt instruction, which the assembler stops on.
    .text
    .globl  count_length
count_length:
    xorl    %eax, %eax
1:  cmpbb   $0, (%rdi,%rax)
    je      2f
    incq    %rax
    jmp     1b
2:  ret
    .section .note.GNU-stack,"",@progbits
