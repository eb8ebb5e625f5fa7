// Planted fault: upper_in_place keeps the distance from a lowercase letter to its uppercase one
// in fp2, which the convention asks it to keep, and never puts it back.

    .text
// void upper_in_place(char* text): a0 = text, d0 = index, d1 = the byte, fp2 = 32.0 (not saved:
// the fault).
    .globl  upper_in_place
    .p2align 1
upper_in_place:
    fmove.l #32, %fp2               // over whatever the caller kept in fp2
    move.l  4(%sp), %a0             // text
    moveq   #0, %d0                 // index = 0
1:  move.b  (%a0,%d0.l), %d1        // byte = text[index]
    beq.s   3f                      // the terminator: every letter is done
    cmp.b   #0x61, %d1              // below 'a' (unsigned)?
    blo.s   2f
    cmp.b   #0x7A, %d1              // above 'z' (unsigned)?
    bhi.s   2f
    sub.b   #0x20, %d1              // a lowercase letter becomes its uppercase one
    move.b  %d1, (%a0,%d0.l)        // text[index] = byte
2:  addq.l  #1, %d0                 // next byte
    bra.s   1b
3:  rts

    .section .note.GNU-stack, "", @progbits
