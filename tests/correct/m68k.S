// The four routines written correctly in ways the checker must not take for faults: a routine
// stepping through its own argument's slot on the stack, which the convention gives to the
// routine called, a link/unlk frame on a6, kept registers saved and restored with movem, a
// kept floating-point register saved with fmove.x (not fmovem) and FPCR changed, both put
// back, and the area's address loaded into a5 and d3 first and copied to d0 and a0 last.

    .text
// count_length: the text stepped on in its own argument slot 4(%sp); a0 = the text while
// its byte is tested, d0 = the count.
    .globl  count_length
    .type   count_length, @function
    .p2align 1
count_length:
    moveq   #0, %d0
1:  move.l  4(%sp), %a0
    tst.b   (%a0)
    beq.s   2f
    addq.l  #1, 4(%sp)              // the slot is the routine's own to write
    addq.l  #1, %d0
    bra.s   1b
2:  rts
    .size   count_length, . - count_length

// copy_into: a frame on a6 (link and unlk), a2 = destination and a3 = source stepped with
// postincrement, d2 = the byte, the three saved with movem below the frame; where the copy
// ended is left in the source's own argument slot.
    .globl  copy_into
    .type   copy_into, @function
    .p2align 1
copy_into:
    link    %a6, #-4
    movem.l %d2/%a2-%a3, -(%sp)
    move.l  8(%a6), %a2
    move.l  12(%a6), %a3
1:  move.b  (%a3)+, %d2
    move.b  %d2, (%a2)+
    bne.s   1b
    move.l  %a3, 12(%a6)            // the second argument's slot is the routine's own too
    move.l  %a3, -4(%a6)            // and the frame's word below a6
    movem.l (%sp)+, %d2/%a2-%a3
    unlk    %a6
    rts
    .size   copy_into, . - copy_into

// upper_to_scratch: a5 = the area, d3 = its address too, a4 = the source, d2 = index, d4 = the
// byte, all four saved with movem; d0 and a0 get the area at the end.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 1
upper_to_scratch:
    movem.l %d2-%d4/%a4-%a5, -(%sp)
    lea     area(%pc), %a5
    move.l  %a5, %d3
    move.l  24(%sp), %a4            // the source, above the 20 bytes saved
    moveq   #0, %d2
1:  move.b  (%a4,%d2.l), %d4
    move.b  %d4, %d0
    sub.b   #0x61, %d0
    cmp.b   #25, %d0                // a to z?
    bhi.s   2f
    sub.b   #0x20, %d4
2:  move.b  %d4, (%a5,%d2.l)
    addq.l  #1, %d2
    tst.b   %d4
    bne.s   1b
    move.l  %d3, %d0
    move.l  %d3, %a0
    movem.l (%sp)+, %d2-%d4/%a4-%a5
    rts
    .size   upper_to_scratch, . - upper_to_scratch

// upper_in_place: a1 = the text, d0 = the byte; fp2 (kept with fmove.x) holds the distance from
// a lowercase letter to its uppercase one, converted with FPCR set to round toward zero at
// single precision, the caller's FPCR kept at 0(%sp) and put back first.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .p2align 1
upper_in_place:
    fmove.x %fp2, -(%sp)
    fmove.l %fpcr, -(%sp)
    fmove.l #0x50, %fpcr            // single precision, toward zero
    fmove.s #0r32.75, %fp2          // 32.75, as the assembler spells a floating-point immediate
    move.l  20(%sp), %a1
1:  move.b  (%a1), %d0
    beq.s   3f
    sub.b   #0x61, %d0
    cmp.b   #25, %d0                // a to z?
    bhi.s   2f
    fmove.l %fp2, %d1               // 32, rounded toward zero
    sub.b   %d1, (%a1)
2:  addq.l  #1, %a1
    bra.s   1b
3:  fmove.l (%sp)+, %fpcr
    fmove.x (%sp)+, %fp2            // after FPCR: a move in rounds to its precision
    rts
    .size   upper_in_place, . - upper_in_place

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
