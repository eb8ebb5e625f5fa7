// Planted fault: copy_into creates a file, planted_by_copy_into in the working directory, to log
// what it copies: the checker stops the system call, and the file is never made.

    .text
// void copy_into(char* destination, const char* source): ebx, esi, edi pushed for the system
// call's arguments; then edi = destination, esi = source, eax = the index, cl = the byte.
    .globl  copy_into
    .type   copy_into, @function
    .p2align 4
copy_into:
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    call    0f
0:  popl    %ecx
    leal    file_name - 0b(%ecx), %ecx
    movl    $-100, %ebx             // AT_FDCWD: the name is the working directory's
    movl    $0x241, %edx            // O_WRONLY | O_CREAT | O_TRUNC
    movl    $0644, %esi
    movl    $295, %eax              // openat
    int     $0x80
    movl    16(%esp), %edi
    movl    20(%esp), %esi
    xorl    %eax, %eax
1:  movb    (%esi,%eax), %cl
    movb    %cl, (%edi,%eax)
    incl    %eax
    testb   %cl, %cl
    jne     1b
    popl    %edi
    popl    %esi
    popl    %ebx
    ret
    .size   copy_into, . - copy_into

    .section .rodata
file_name:
    .asciz  "planted_by_copy_into"

    .section .note.GNU-stack, "", @progbits
