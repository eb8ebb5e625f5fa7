// Planted fault: upper_to_scratch takes its text from 8(%sp), the slot of a second argument,
// which it is not given: the text is its first and only one, at 4(%sp).

    .text
// char* upper_to_scratch(const char* source): a0 = source (the fault: from the wrong slot),
// a1 = the area, d0 = index, d1 = the byte; then d0 and a0 = the area.
    .globl  upper_to_scratch
    .p2align 1
upper_to_scratch:
    move.l  8(%sp), %a0             // the text, from the slot above it
    lea     area(%pc), %a1
    moveq   #0, %d0                 // index = 0
1:  move.b  (%a0,%d0.l), %d1        // byte = source[index]
    move.b  %d1, (%a1,%d0.l)        // area[index] = byte, the terminator too
    beq.s   2f
    addq.l  #1, %d0                 // next byte
    bra.s   1b
2:  move.l  %a1, %d0                // the area is the result
    move.l  %a1, %a0
    rts

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
