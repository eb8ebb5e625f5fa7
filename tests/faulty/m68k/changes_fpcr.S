// Planted fault: count_length sets the rounding mode to round toward zero, as a conversion from
// floating point to an integer needs, and does not set it back.

    .text
// int32_t count_length(const char* text): a0 = text, d0 = index and then the result.
    .globl  count_length
    .p2align 1
count_length:
    fmove.l #0x10, %fpcr            // the fault: rounding toward zero, kept
    move.l  4(%sp), %a0             // text
    moveq   #0, %d0                 // index = 0
1:  tst.b   (%a0,%d0.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, %d0                 // next byte
    bra.s   1b
2:  rts

    .section .note.GNU-stack, "", @progbits
