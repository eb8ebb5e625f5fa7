// Planted fault: count_length reads its text through r8, where a caller once happened to leave a
// copy of its argument; the convention gives the text in rcx alone.

    .text
// int32_t count_length(const char* text): r8 = text (the fault: it is in rcx), rax = index and
// then the result.
    .globl  count_length
    .p2align 4
count_length:
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%r8,%rax)          // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret
