// Correct routines that keep data of their own right beside upper_to_scratch's area, as bare
// labels with no size: count_length notes the last length in the word right before the area,
// upper_to_scratch counts its calls in the word right behind it. The bytes are theirs to write.

    .text
// int32_t count_length(const char* text): a0 = text, then last_length's address; d0 = index
// and the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 2
count_length:
    move.l  4(%sp), %a0             // text
    moveq   #0, %d0                 // index = 0
1:  tst.b   (%a0,%d0.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, %d0                 // next byte
    bra.s   1b
2:  lea     last_length(%pc), %a0
    move.l  %d0, (%a0)              // last_length = the length
    rts
    .size   count_length, . - count_length

// char* upper_to_scratch(const char* source): a0 = source, a1 = upper_scratch and the result,
// d0 = index, d1 = the byte.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 2
upper_to_scratch:
    move.l  4(%sp), %a0             // source
    lea     upper_scratch(%pc), %a1 // the area to write, found from where the code runs
    addq.l  #1, 32(%a1)             // one more call, in calls right behind the area
    moveq   #0, %d0                 // index = 0
1:  move.b  (%a0,%d0.l), %d1        // byte = source[index]
    beq.s   3f                      // the terminator: the text is copied
    cmp.b   #0x61, %d1              // below 'a' (unsigned)?
    blo.s   2f                      // then it stays as it is
    cmp.b   #0x7A, %d1              // above 'z' (unsigned)?
    bhi.s   2f                      // then it stays as it is
    sub.b   #0x20, %d1              // a lowercase letter becomes its uppercase one
2:  move.b  %d1, (%a1,%d0.l)        // upper_scratch[index] = byte
    addq.l  #1, %d0                 // next byte
    bra.s   1b
3:  move.b  %d1, (%a1,%d0.l)        // the terminator (the byte is 0), at index = length
    move.l  %a1, %d0                // the area is the result, in d0
    move.l  %a1, %a0                // and in a0, where a pointer goes back
    rts
    .size   upper_to_scratch, . - upper_to_scratch

    .data
    .p2align 4
last_length:
    .space  4
upper_scratch:
    .space  32
calls:
    .long   0

    .section .note.GNU-stack, "", @progbits
