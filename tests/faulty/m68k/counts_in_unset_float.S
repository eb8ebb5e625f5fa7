// Planted fault: count_length counts in fp0 as if it started at zero; the convention gives it
// no value at entry, nor does the caller owe it one.

    .text
// int32_t count_length(const char* text): a0 = the text, stepped on; fp0 = the count, never set
// to 0 (the fault); d0 = the count, as an integer, the result.
    .globl  count_length
    .p2align 1
count_length:
    move.l  4(%sp), %a0             // text
1:  tst.b   (%a0)+                  // the terminator?
    beq.s   2f                      // then the count is the length
    fadd.l  #1, %fp0                // count it
    bra.s   1b
2:  fmove.l %fp0, %d0               // the count as an integer, the result
    rts

    .section .note.GNU-stack, "", @progbits
