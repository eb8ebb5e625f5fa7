// Planted fault: copy_into walks the destination with a2, which the convention asks it to keep,
// as if only d2 to d7 were the caller's.

    .text
// void copy_into(char* destination, const char* source): a2 = destination (not saved: the
// fault), a1 = source, d1 = the byte.
    .globl  copy_into
    .p2align 1
copy_into:
    move.l  4(%sp), %a2             // destination, over whatever the caller kept in a2
    move.l  8(%sp), %a1             // source
1:  move.b  (%a1)+, %d1             // byte = the next of the source
    move.b  %d1, (%a2)+             // to the destination, the terminator too
    bne.s   1b                      // until the terminator
    rts

    .section .note.GNU-stack, "", @progbits
