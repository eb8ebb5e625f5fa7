// count_length and copy_into for i386 System V (cdecl, 32-bit x86 Linux).
// The arguments lie on the stack above the return address: the first at 4(%esp) on entry, the
// second at 8(%esp). The result goes back in eax; eax, ecx and edx may be changed, ebx, esi,
// edi and ebp must come back as they were.
    .text

// int32_t count_length(const char* text): edx = text, eax = index and the result, cl = byte.
    .globl  count_length
    .type   count_length, @function
count_length:
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
1:  movzbl  (%edx,%eax), %ecx       // byte = text[index]
    testb   %cl, %cl                // the terminator?
    jz      2f                      // then the index is the length
    incl    %eax                    // next byte
    jmp     1b
2:  ret

// void copy_into(char* destination, const char* source): edx = destination, ecx = source,
// eax = index, bl = byte. ebx is kept: pushed first, which moves the arguments 4 bytes up.
    .globl  copy_into
    .type   copy_into, @function
copy_into:
    pushl   %ebx
    movl    8(%esp), %edx           // destination: 4(%esp) before the push
    movl    12(%esp), %ecx          // source: 8(%esp) before the push
    xorl    %eax, %eax              // index = 0
1:  movb    (%ecx,%eax), %bl        // byte = source[index]
    movb    %bl, (%edx,%eax)        // destination[index] = byte, the terminator too
    incl    %eax                    // next byte
    testb   %bl, %bl                // was it the terminator?
    jnz     1b
    popl    %ebx
    ret

    .section .note.GNU-stack, "", @progbits
