// Planted fault: count_length compares in xmm7, which Windows (unlike System V) asks it to keep,
// and never puts it back.

    .text
// int32_t count_length(const char* text): rcx = text, rax = index and then the result,
// xmm7 = zero (not saved: the fault), xmm1 and edx = the byte compared with it.
    .globl  count_length
    .p2align 4
count_length:
    pxor    %xmm7, %xmm7            // zero, over whatever the caller kept in xmm7
    xorl    %eax, %eax              // index = 0
1:  movzbl  (%rcx,%rax), %edx       // byte = text[index]
    movd    %edx, %xmm1
    pcmpeqb %xmm7, %xmm1            // the byte is zero?
    movd    %xmm1, %edx
    testl   $0xff, %edx
    jnz     2f                      // the terminator: the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret
