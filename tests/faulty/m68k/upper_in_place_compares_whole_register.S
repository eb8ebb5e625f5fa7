// Planted fault: upper_in_place moves each byte into the low byte of d1 alone but compares all
// of d1, whose upper 24 bits it never set: a caller that happens to leave them zero sees right
// results.

    .text
// void upper_in_place(char* text): a0 = text, d0 = index, the low byte of d1 = the byte (the
// rest of d1 whatever it held at entry: the fault).
    .globl  upper_in_place
    .p2align 1
upper_in_place:
    move.l  4(%sp), %a0             // text
    moveq   #0, %d0                 // index = 0
1:  move.b  (%a0,%d0.l), %d1        // byte = text[index], into the low byte only
    beq.s   3f                      // the terminator: every letter is done
    cmp.l   #0x61, %d1              // below 'a'? compares all of d1
    blo.s   2f
    cmp.l   #0x7A, %d1              // above 'z'? compares all of d1
    bhi.s   2f
    sub.b   #0x20, %d1              // a lowercase letter becomes its uppercase one
    move.b  %d1, (%a0,%d0.l)        // text[index] = byte
2:  addq.l  #1, %d0                 // next byte
    bra.s   1b
3:  rts

    .section .note.GNU-stack, "", @progbits
