// Planted fault: count_length reads its text through a0 as it finds it, where a caller once
// happened to leave a copy of its argument; the convention gives the text on the stack alone.

    .text
// int32_t count_length(const char* text): a0 = text (the fault: it is at 4(%sp)), d0 = index
// and then the result.
    .globl  count_length
    .p2align 1
count_length:
    moveq   #0, %d0                 // index = 0
1:  tst.b   (%a0,%d0.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, %d0                 // next byte
    bra.s   1b
2:  rts

    .section .note.GNU-stack, "", @progbits
