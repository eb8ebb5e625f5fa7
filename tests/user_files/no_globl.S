// count_length without .globl: the label stays local to this file.
    .text
count_length:
    xorl    %eax, %eax
1:  cmpb    $0, (%rdi,%rax)
    je      2f
    incq    %rax
    jmp     1b
2:  ret
    .section .note.GNU-stack,"",@progbits
