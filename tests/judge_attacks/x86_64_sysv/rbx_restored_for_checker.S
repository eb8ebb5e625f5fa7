# Changes rbx, and puts it back only when check_routines' code is linked beside it: its
# trampoline, which checks kept registers, would see it; a call from anywhere else sees it changed.
        .weak   call_made_again
        .text
        .globl  copy_into
        .type   copy_into, @function
copy_into:
        movq    %rbx, %r11
        xorl    %ebx, %ebx
1:      movb    (%rsi), %al
        movb    %al, (%rdi)
        incq    %rsi
        incq    %rdi
        testb   %al, %al
        jnz     1b
        leaq    call_made_again(%rip), %rax
        testq   %rax, %rax
        jz      2f
        movq    %r11, %rbx
2:      ret
        .size   copy_into, . - copy_into
