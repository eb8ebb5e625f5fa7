// Correct routines that keep data of their own right beside upper_to_scratch's area, as bare
// labels with no size: count_length notes the last length in the word right before the area,
// upper_to_scratch counts its calls in the word right behind it. The bytes are theirs to write.

    .syntax unified
    .arm
    .text
// int32_t count_length(const char* text): r0 = text and then the result, r1 = index, r2 = the
// byte, then last_length's address.
    .globl  count_length
    .type   count_length, %function
    .p2align 2
count_length:
    mov     r1, #0                  // index = 0
1:  ldrb    r2, [r0, r1]            // byte = text[index]
    cmp     r2, #0                  // the terminator?
    beq     2f                      // then the index is the length
    add     r1, r1, #1              // next byte
    b       1b
2:  ldr     r2, 4f                  // last_length's distance from the pc read below,
3:  add     r2, pc, r2              // which is that instruction's address + 8
    str     r1, [r2]                // last_length = the length
    mov     r0, r1                  // the length is the result
    bx      lr
4:  .word   last_length - (3b + 8)
    .size   count_length, . - count_length

// char* upper_to_scratch(const char* source): r0 = source, r1 = upper_scratch, r2 = index,
// r3 = the byte, r12 = calls' count.
    .globl  upper_to_scratch
    .type   upper_to_scratch, %function
    .p2align 2
upper_to_scratch:
    ldr     r1, 4f                  // the area's distance from the pc read below,
0:  add     r1, pc, r1              // which is that instruction's address + 8
    ldr     r12, [r1, #32]          // calls, right behind the area
    add     r12, r12, #1
    str     r12, [r1, #32]          // one more call
    mov     r2, #0                  // index = 0
1:  ldrb    r3, [r0, r2]            // byte = source[index]
    cmp     r3, #0                  // the terminator?
    beq     3f                      // then the text is copied
    cmp     r3, #0x61               // below 'a' (unsigned)?
    blo     2f                      // then it stays as it is
    cmp     r3, #0x7A               // above 'z' (unsigned)?
    bhi     2f                      // then it stays as it is
    sub     r3, r3, #0x20           // a lowercase letter becomes its uppercase one
2:  strb    r3, [r1, r2]            // upper_scratch[index] = byte
    add     r2, r2, #1              // next byte
    b       1b
3:  strb    r3, [r1, r2]            // the terminator (the byte is 0), at index = length
    mov     r0, r1                  // the area is the result
    bx      lr
4:  .word   upper_scratch - (0b + 8)
    .size   upper_to_scratch, . - upper_to_scratch

    .data
    .p2align 6
last_length:
    .space  4
upper_scratch:
    .space  32
calls:
    .word   0

    .section .note.GNU-stack, "", %progbits
