// copy_into alone, for x86-64 System V: rdi the destination, rsi the source, rax the index,
// cl the byte.
    .text
    .globl  copy_into
copy_into:
    xorl    %eax, %eax
1:  movb    (%rsi,%rax), %cl
    movb    %cl, (%rdi,%rax)
    incq    %rax
    testb   %cl, %cl
    jnz     1b
    ret
    .section .note.GNU-stack,"",@progbits
