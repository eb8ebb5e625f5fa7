// Planted fault: count_length keeps rsi one word past its 32-byte home space, in its caller's
// stack.

    .text
// int32_t count_length(const char* text): rcx = text, rsi = index, rax = the result.
    .globl  count_length
    .p2align 4
count_length:
    movq    %rsi, 40(%rsp)          // the fault: the home space ends at 39(%rsp)
    xorl    %esi, %esi              // index = 0
1:  cmpb    $0, (%rcx,%rsi)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rsi                    // next byte
    jmp     1b
2:  movq    %rsi, %rax              // the length is the result
    movq    40(%rsp), %rsi          // rsi back, the caller's word changed
    ret
