// Planted fault: upper_in_place writes its text to standard output, as a routine left with a
// debugging print in it might: the checker stops the system call before anything is written.

    .text
// void upper_in_place(char* text): rdi = text, then rsi for write; rcx = the index, al = the
// byte.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .p2align 4
upper_in_place:
    pushq   %rdi
    movq    %rdi, %rsi              // the bytes to write: the text
    movl    $1, %edi                // standard output
    movl    $1, %edx                // one byte of it
    movl    $1, %eax                // write
    syscall
    popq    %rdi
    xorl    %ecx, %ecx
1:  movb    (%rdi,%rcx), %al
    testb   %al, %al
    je      3f
    cmpb    $'a', %al
    jb      2f
    cmpb    $'z', %al
    ja      2f
    subb    $0x20, (%rdi,%rcx)
2:  incq    %rcx
    jmp     1b
3:  ret
    .size   upper_in_place, . - upper_in_place

    .section .note.GNU-stack, "", @progbits
