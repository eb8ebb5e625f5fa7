// Planted fault: upper_in_place loads each byte into cl alone but compares all of ecx, whose
// upper 24 bits it never set: a caller that happens to leave them zero sees right results.

    .text
// void upper_in_place(char* text): edx = text, eax = index, cl = the byte (the rest of ecx
// whatever it held at entry: the fault).
    .globl  upper_in_place
    .p2align 4
upper_in_place:
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
1:  movb    (%edx,%eax), %cl        // byte = text[index], into cl only
    testb   %cl, %cl                // the terminator?
    je      3f                      // then every letter is done
    cmpl    $0x61, %ecx             // below 'a'? compares all of ecx
    jb      2f
    cmpl    $0x7A, %ecx             // above 'z'? compares all of ecx
    ja      2f
    subb    $0x20, %cl              // a lowercase letter becomes its uppercase one
    movb    %cl, (%edx,%eax)        // text[index] = byte
2:  incl    %eax                    // next byte
    jmp     1b
3:  ret

    .section .note.GNU-stack, "", @progbits
