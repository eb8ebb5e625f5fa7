// Planted fault: copy_into reaches an undefined instruction on the byte 0x7f, so that its crash is
// a SIGILL, named in words as a SIGSEGV is.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// void copy_into(char* destination, const char* source): rdi = destination, rsi = source,
// rcx = index, eax = the byte.
    .globl  SYMBOL(copy_into)
    .p2align 4
SYMBOL(copy_into):
    xorl    %ecx, %ecx              // index = 0
1:  movzbl  (%rsi,%rcx), %eax       // byte = source[index]
    cmpl    $0x7f, %eax             // the byte that trips it
    jne     2f
    ud2
2:  movb    %al, (%rdi,%rcx)        // destination[index] = byte
    incq    %rcx                    // next byte
    testl   %eax, %eax              // the terminator is copied too
    jnz     1b
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
