// Planted fault: count_length counts in ebx, which cdecl asks it to keep, and never puts it back.

    .text
// int32_t count_length(const char* text): edx = text, ebx = index (not saved: the fault),
// eax = the result.
    .globl  count_length
    .p2align 4
count_length:
    movl    4(%esp), %edx           // text
    xorl    %ebx, %ebx              // index = 0, over whatever the caller kept in ebx
1:  cmpb    $0, (%edx,%ebx)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incl    %ebx                    // next byte
    jmp     1b
2:  movl    %ebx, %eax              // the length is the result; ebx stays changed
    ret

    .section .note.GNU-stack, "", @progbits
