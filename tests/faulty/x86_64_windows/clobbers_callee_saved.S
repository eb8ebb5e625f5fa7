// Planted fault: count_length counts in rsi, which Windows asks it to keep, and never puts it back.

    .text
// int32_t count_length(const char* text): rcx = text, rsi = index (not saved: the fault),
// rax = the result.
    .globl  count_length
    .p2align 4
count_length:
    xorl    %esi, %esi              // index = 0, over whatever the caller kept in rsi
1:  cmpb    $0, (%rcx,%rsi)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rsi                    // next byte
    jmp     1b
2:  movq    %rsi, %rax              // the length is the result; rsi stays changed
    ret
