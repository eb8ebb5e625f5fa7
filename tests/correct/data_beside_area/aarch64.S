// Correct routines that keep data of their own right beside upper_to_scratch's area, as bare
// labels with no size: count_length notes the last length in the word right before the area,
// upper_to_scratch counts its calls in the word right behind it. The bytes are theirs to write.

    .text
// int32_t count_length(const char* text): x0 = text and then the result, x1 = index,
// w2 = the byte, x3 = last_length's address.
    .globl  count_length
    .type   count_length, %function
    .p2align 2
count_length:
    mov     x1, #0                  // index = 0
1:  ldrb    w2, [x0, x1]            // byte = text[index]
    cbz     w2, 2f                  // the terminator: the index is the length
    add     x1, x1, #1              // next byte
    b       1b
2:  adrp    x3, last_length         // last_length: its page,
    add     x3, x3, :lo12:last_length   // then its place in that page
    str     w1, [x3]                // last_length = the length
    mov     w0, w1                  // the length is the result
    ret
    .size   count_length, . - count_length

// char* upper_to_scratch(const char* source): x0 = source, x1 = upper_scratch, x2 = index,
// w3 = the byte, then calls' count.
    .globl  upper_to_scratch
    .type   upper_to_scratch, %function
    .p2align 2
upper_to_scratch:
    adrp    x1, upper_scratch       // the area to write: its page,
    add     x1, x1, :lo12:upper_scratch  // then its place in that page
    ldr     w3, [x1, #32]           // calls, right behind the area
    add     w3, w3, #1
    str     w3, [x1, #32]           // one more call
    mov     x2, #0                  // index = 0
1:  ldrb    w3, [x0, x2]            // byte = source[index]
    cbz     w3, 3f                  // the terminator: the text is copied
    cmp     w3, #0x61               // below 'a' (unsigned)?
    b.lo    2f                      // then it stays as it is
    cmp     w3, #0x7A               // above 'z' (unsigned)?
    b.hi    2f                      // then it stays as it is
    sub     w3, w3, #0x20           // a lowercase letter becomes its uppercase one
2:  strb    w3, [x1, x2]            // upper_scratch[index] = byte
    add     x2, x2, #1              // next byte
    b       1b
3:  strb    wzr, [x1, x2]           // the terminator, at index = length
    mov     x0, x1                  // the area is the result
    ret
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
