// Planted fault: count_length loads a value on the x87 stack and never pops it.

    .text
// int32_t count_length(const char* text): rcx = text, rax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    fld1                            // the fault: the x87 stack must be empty on return
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%rcx,%rax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rax                    // next byte
    jmp     1b
2:  ret
