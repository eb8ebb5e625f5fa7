// Planted fault: count_length counts in d2, which the convention asks it to keep, and never puts
// it back.

    .text
// int32_t count_length(const char* text): a0 = text, d2 = index (not saved: the fault), d0 = the
// result.
    .globl  count_length
    .p2align 1
count_length:
    move.l  4(%sp), %a0             // text
    moveq   #0, %d2                 // index = 0, over whatever the caller kept in d2
1:  tst.b   (%a0,%d2.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, %d2                 // next byte
    bra.s   1b
2:  move.l  %d2, %d0                // the length is the result; d2 stays changed
    rts

    .section .note.GNU-stack, "", @progbits
