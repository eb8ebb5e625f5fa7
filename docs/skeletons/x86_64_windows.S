// count_length and copy_into for x86-64 Windows (mingw-w64's GNU assembler).
// The arguments come in rcx and rdx, the result goes back in rax; rax, rcx, rdx and r8 to r11
// may be changed, every other register must come back as it was, rsi and rdi among them.
    .text

// int32_t count_length(const char* text): rcx = text, rax = index and the result, dl = byte.
    .globl  count_length
count_length:
    xor     %eax, %eax              // index = 0
1:  movzbl  (%rcx,%rax), %edx       // byte = text[index]
    test    %dl, %dl                // the terminator?
    jz      2f                      // then the index is the length
    inc     %rax                    // next byte
    jmp     1b
2:  ret

// void copy_into(char* destination, const char* source): rcx = destination, rdx = source,
// rax = index, r8b = byte.
    .globl  copy_into
copy_into:
    xor     %eax, %eax              // index = 0
1:  movzbl  (%rdx,%rax), %r8d       // byte = source[index]
    movb    %r8b, (%rcx,%rax)       // destination[index] = byte, the terminator too
    inc     %rax                    // next byte
    test    %r8b, %r8b              // was it the terminator?
    jnz     1b
    ret
