// The four text routines for the Motorola 68000 family under its System V calling convention
// (as on Linux): arguments arrive on the stack, the first at 4(%sp) above the return address,
// and a result goes back in d0; a pointer goes back in a0 as well, where a caller that knows
// the routine's type takes it from. Each routine is one loop over a byte index that starts at
// 0, and uses only d0, d1, a0 and a1, which the convention lets it change without saving them.
// Every instruction here is one the 68000 has too: built for it (-m68000), the same source
// gives the one difference, a pc-relative lea that reaches 32 KiB, where the 68020 reaches
// anywhere.

    .text

// int32_t count_length(const char* text): a0 = text, d0 = index and then the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 1
count_length:
    .cfi_startproc
    move.l  4(%sp), %a0             // text
    moveq   #0, %d0                 // index = 0
1:  tst.b   (%a0,%d0.l)             // text[index] is the terminator?
    beq.s   2f                      // then the index is the length
    addq.l  #1, %d0                 // next byte
    bra.s   1b
2:  rts
    .cfi_endproc
    .size   count_length, . - count_length

// void copy_into(char* destination, const char* source): a0 = destination, a1 = source,
// d0 = index, d1 = the byte.
    .globl  copy_into
    .type   copy_into, @function
    .p2align 1
copy_into:
    .cfi_startproc
    move.l  4(%sp), %a0             // destination
    move.l  8(%sp), %a1             // source
    moveq   #0, %d0                 // index = 0
1:  move.b  (%a1,%d0.l), %d1        // byte = source[index]
    beq.s   2f                      // the terminator: the text is copied
    move.b  %d1, (%a0,%d0.l)        // destination[index] = byte
    addq.l  #1, %d0                 // next byte
    bra.s   1b
2:  move.b  %d1, (%a0,%d0.l)        // the terminator (the byte is 0), at index = length
    rts
    .cfi_endproc
    .size   copy_into, . - copy_into

// char* upper_to_scratch(const char* source): a0 = source, a1 = upper_scratch, d0 = index,
// d1 = the byte; then d0 and a0 = upper_scratch, the result.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 1
upper_to_scratch:
    .cfi_startproc
    move.l  4(%sp), %a0             // source
    lea     upper_scratch(%pc), %a1 // the area to write, found from where the code runs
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
    .cfi_endproc
    .size   upper_to_scratch, . - upper_to_scratch

// void upper_in_place(char* text): a0 = text, d0 = index, d1 = the byte.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .p2align 1
upper_in_place:
    .cfi_startproc
    move.l  4(%sp), %a0             // text
    moveq   #0, %d0                 // index = 0
1:  move.b  (%a0,%d0.l), %d1        // byte = text[index]
    beq.s   3f                      // the terminator: every letter is done
    cmp.b   #0x61, %d1              // below 'a' (unsigned)?
    blo.s   2f                      // then it is not written
    cmp.b   #0x7A, %d1              // above 'z' (unsigned)?
    bhi.s   2f                      // then it is not written
    sub.b   #0x20, %d1              // a lowercase letter becomes its uppercase one
    move.b  %d1, (%a0,%d0.l)        // text[index] = byte
2:  addq.l  #1, %d0                 // next byte
    bra.s   1b
3:  rts
    .cfi_endproc
    .size   upper_in_place, . - upper_in_place

// The 32-byte area that upper_to_scratch writes and hands back: zero when the program starts,
// and known to this file only.
    .bss
    .p2align 2
upper_scratch:
    .space  32
    .type   upper_scratch, @object
    .size   upper_scratch, 32

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits
