// Correct routines that keep data of their own right beside upper_to_scratch's area, as bare
// labels with no size: count_length notes the last length in the word right before the area,
// upper_to_scratch counts its calls in the word right behind it. The bytes are theirs to write.

    .text
// int32_t count_length(const char* text): a0 = text and then the result, a1 = index,
// a2 = the byte's address, a3 = the byte; a4 = last_length's address.
    .globl  count_length
    .type   count_length, @function
    .p2align 2
count_length:
    li      a1, 0                   // index = 0
1:  add     a2, a0, a1              // address of text[index]
    lbu     a3, 0(a2)               // byte = text[index]
    beqz    a3, 2f                  // the terminator: the index is the length
    addi    a1, a1, 1               // next byte
    j       1b
2:  lla     a4, last_length
    sw      a1, 0(a4)               // last_length = the length
    sext.w  a0, a1                  // the length is the result
    ret
    .size   count_length, . - count_length

// char* upper_to_scratch(const char* source): a0 = source, a1 = upper_scratch, a2 = index,
// a3 = the source byte's address, then its place in upper_scratch, a4 = the byte; t0 and t1
// hold the bounds 'a' and 'z', t2 the address of calls and then its count.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 2
upper_to_scratch:
    lla     t2, calls
    ld      t3, 0(t2)
    addi    t3, t3, 1
    sd      t3, 0(t2)               // one more call
    lla     a1, upper_scratch       // the area to write
    li      t0, 0x61                // 'a'
    li      t1, 0x7A                // 'z'
    li      a2, 0                   // index = 0
1:  add     a3, a0, a2              // address of source[index]
    lbu     a4, 0(a3)               // byte = source[index]
    beqz    a4, 3f                  // the terminator: the text is copied
    bltu    a4, t0, 2f              // below 'a' (unsigned): it stays as it is
    bgtu    a4, t1, 2f              // above 'z' (unsigned): it stays as it is
    addi    a4, a4, -0x20           // a lowercase letter becomes its uppercase one
2:  add     a3, a1, a2              // address of upper_scratch[index]
    sb      a4, 0(a3)               // upper_scratch[index] = byte
    addi    a2, a2, 1               // next byte
    j       1b
3:  add     a3, a1, a2              // address of upper_scratch[index], index = length
    sb      zero, 0(a3)             // the terminator
    mv      a0, a1                  // the area is the result
    ret
    .size   upper_to_scratch, . - upper_to_scratch

    .data
    .p2align 6
last_length:
    .space  4
upper_scratch:
    .space  32
    .p2align 3
calls:
    .dword  0

    .section .note.GNU-stack, "", @progbits
