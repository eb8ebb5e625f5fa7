// Planted fault: upper_to_scratch gives its area back in d0 alone, as count_length gives back
// its length; compiled code takes a pointer from a0, which here still holds the source.

    .text
// char* upper_to_scratch(const char* source): a0 = source, a1 = the area, d0 = index, d1 = the
// byte; then d0 = the area, and a0 still the source (the fault).
    .globl  upper_to_scratch
    .p2align 1
upper_to_scratch:
    move.l  4(%sp), %a0             // source
    lea     area(%pc), %a1
    moveq   #0, %d0                 // index = 0
1:  move.b  (%a0,%d0.l), %d1        // byte = source[index]
    beq.s   3f                      // the terminator: the text is copied
    cmp.b   #0x61, %d1              // below 'a' (unsigned)?
    blo.s   2f
    cmp.b   #0x7A, %d1              // above 'z' (unsigned)?
    bhi.s   2f
    sub.b   #0x20, %d1              // a lowercase letter becomes its uppercase one
2:  move.b  %d1, (%a1,%d0.l)        // area[index] = byte
    addq.l  #1, %d0                 // next byte
    bra.s   1b
3:  move.b  %d1, (%a1,%d0.l)        // the terminator
    move.l  %a1, %d0                // the area, in d0 only
    rts

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
