// Planted fault: count_length takes its argument off the stack as it returns (rtd #4, as a
// Pascal routine would), where a System V caller removes it itself.

    .text
// int32_t count_length(const char* text): a0 = text, d0 = index and then the result.
    .globl  count_length
    .p2align 1
count_length:
    move.l  4(%sp), %a0             // text
    moveq   #0, %d0                 // index = 0
1:  tst.b   (%a0,%d0.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, %d0                 // next byte
    bra.s   1b
2:  rtd     #4                      // the fault: the caller's stack pointer moves by 4

    .section .note.GNU-stack, "", @progbits
