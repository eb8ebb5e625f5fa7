// count_length and copy_into for x86-64 System V (Linux, the BSDs, macOS on Intel).
// The arguments come in rdi and rsi, the result goes back in rax; rax, rcx, rdx, rsi, rdi and
// r8 to r11 may be changed, every other register must come back as it was.
    .text

// int32_t count_length(const char* text): rdi = text, rax = index and the result, cl = byte.
    .globl  count_length
count_length:
    xor     %eax, %eax              // index = 0
1:  movzbl  (%rdi,%rax), %ecx       // byte = text[index]
    test    %cl, %cl                // the terminator?
    jz      2f                      // then the index is the length
    inc     %rax                    // next byte
    jmp     1b
2:  ret

// void copy_into(char* destination, const char* source): rdi = destination, rsi = source,
// rax = index, cl = byte.
    .globl  copy_into
copy_into:
    xor     %eax, %eax              // index = 0
1:  movzbl  (%rsi,%rax), %ecx       // byte = source[index]
    movb    %cl, (%rdi,%rax)        // destination[index] = byte, the terminator too
    inc     %rax                    // next byte
    test    %cl, %cl                // was it the terminator?
    jnz     1b
    ret

    .section .note.GNU-stack, "", @progbits
