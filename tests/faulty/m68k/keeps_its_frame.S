// Planted fault: count_length sets up a frame with link and returns without unlk, so that rts
// takes the caller's a6, kept on the stack by link, for the return address.

    .text
// int32_t count_length(const char* text): a6 = the frame (the caller's a6 at 0(%a6)), a0 =
// text, d0 = index and then the result.
    .globl  count_length
    .p2align 1
count_length:
    link    %a6, #0
    move.l  8(%a6), %a0             // text, above the caller's a6 and the return address
    moveq   #0, %d0                 // index = 0
1:  tst.b   (%a0,%d0.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, %d0                 // next byte
    bra.s   1b
2:  rts                             // the fault: unlk %a6 belongs before it

    .section .note.GNU-stack, "", @progbits
