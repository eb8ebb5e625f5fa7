// Planted fault: count_length sets the alignment-check flag and returns with it still set.

    .text
// int32_t count_length(const char* text): rcx = text, rax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    pushfq
    orl     $0x40000, (%rsp)        // the fault: AC makes every later unaligned access fault
    popfq
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rcx,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret
