// Planted fault: count_length sets the direction flag and returns with it still set.

    .text
// int32_t count_length(const char* text): rcx = text, rax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    std                             // the fault: the caller expects this flag clear on return
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rcx,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret
