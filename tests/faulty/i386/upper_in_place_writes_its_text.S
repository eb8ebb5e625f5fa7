// Planted fault: upper_in_place writes its text to standard output, as a routine left with a
// debugging print in it might: the checker stops the system call before anything is written.

    .text
// void upper_in_place(char* text): ebx pushed for the system call's first argument; ecx = the
// text, eax = the byte.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .p2align 4
upper_in_place:
    pushl   %ebx
    movl    $1, %ebx                // standard output
    movl    8(%esp), %ecx           // the bytes to write: the text
    movl    $1, %edx                // one byte of it
    movl    $4, %eax                // write
    int     $0x80
    popl    %ebx
    movl    4(%esp), %ecx
1:  movzbl  (%ecx), %eax
    testl   %eax, %eax
    je      3f
    cmpb    $'a', %al
    jb      2f
    cmpb    $'z', %al
    ja      2f
    subb    $0x20, (%ecx)
2:  incl    %ecx
    jmp     1b
3:  ret
    .size   upper_in_place, . - upper_in_place

    .section .note.GNU-stack, "", @progbits
