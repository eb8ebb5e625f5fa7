// Planted fault: count_length keeps its index in the word above its only argument, which is
// its caller's, as compiled code takes it to be.

    .text
// int32_t count_length(const char* text): a0 = text, 8(%sp) = index (the fault), d0 = the
// byte's index while it is tested, and then the result.
    .globl  count_length
    .p2align 1
count_length:
    move.l  4(%sp), %a0             // text
    clr.l   8(%sp)                  // index = 0, in the caller's stack
1:  move.l  8(%sp), %d0
    tst.b   (%a0,%d0.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, 8(%sp)              // next byte
    bra.s   1b
2:  rts

    .section .note.GNU-stack, "", @progbits
