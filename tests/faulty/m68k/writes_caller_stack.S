// Planted fault: count_length keeps its index in a word above its argument, as if the stack
// there were its own, and so overwrites its caller's.

    .text
// int32_t count_length(const char* text): a0 = text, 12(%sp) = index (the fault), d0 = the
// byte's index while it is tested, and then the result.
    .globl  count_length
    .p2align 1
count_length:
    move.l  4(%sp), %a0             // text
    clr.l   12(%sp)                 // index = 0, in the caller's stack
1:  move.l  12(%sp), %d0
    tst.b   (%a0,%d0.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, 12(%sp)             // next byte
    bra.s   1b
2:  rts

    .section .note.GNU-stack, "", @progbits
