// The four text routines for 64-bit RISC-V under the LP64D calling convention (Linux):
// arguments arrive in a0 and a1, a result goes back in a0. Each routine is one loop over a byte
// index that starts at 0, and uses only a0 to a4, t0 and t1, which the convention lets it
// change without saving them. RISC-V loads and stores take a base register and a constant, so
// the address of each byte (base plus index) is worked out in a register of its own.

    .text

// int32_t count_length(const char* text): a0 = text and then the result, a1 = index,
// a2 = the byte's address, a3 = the byte.
    .globl  count_length
    .type   count_length, @function
    .p2align 2
count_length:
    .cfi_startproc
    li      a1, 0                   // index = 0
1:  add     a2, a0, a1              // address of text[index]
    lbu     a3, 0(a2)               // byte = text[index]
    beqz    a3, 2f                  // the terminator: the index is the length
    addi    a1, a1, 1               // next byte
    j       1b
2:  sext.w  a0, a1                  // the length is the result (a 32-bit int, sign-extended)
    ret
    .cfi_endproc
    .size   count_length, . - count_length

// void copy_into(char* destination, const char* source): a0 = destination, a1 = source,
// a2 = index, a3 = the source byte's address, a4 = the byte, then a3 = its destination.
    .globl  copy_into
    .type   copy_into, @function
    .p2align 2
copy_into:
    .cfi_startproc
    li      a2, 0                   // index = 0
1:  add     a3, a1, a2              // address of source[index]
    lbu     a4, 0(a3)               // byte = source[index]
    beqz    a4, 2f                  // the terminator: the text is copied
    add     a3, a0, a2              // address of destination[index]
    sb      a4, 0(a3)               // destination[index] = byte
    addi    a2, a2, 1               // next byte
    j       1b
2:  add     a3, a0, a2              // address of destination[index], index = length
    sb      zero, 0(a3)             // the terminator
    ret
    .cfi_endproc
    .size   copy_into, . - copy_into

// char* upper_to_scratch(const char* source): a0 = source and then the result,
// a1 = upper_scratch, a2 = index, a3 = the source byte's address, a4 = the byte, then
// a3 = its place in upper_scratch; t0 and t1 hold the bounds 'a' and 'z'.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 2
upper_to_scratch:
    .cfi_startproc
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
    .cfi_endproc
    .size   upper_to_scratch, . - upper_to_scratch

// void upper_in_place(char* text): a0 = text, a1 = index, a2 = the byte's address,
// a3 = the byte; t0 and t1 hold the bounds 'a' and 'z'.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .p2align 2
upper_in_place:
    .cfi_startproc
    li      t0, 0x61                // 'a'
    li      t1, 0x7A                // 'z'
    li      a1, 0                   // index = 0
1:  add     a2, a0, a1              // address of text[index]
    lbu     a3, 0(a2)               // byte = text[index]
    beqz    a3, 3f                  // the terminator: every letter is done
    bltu    a3, t0, 2f              // below 'a' (unsigned): it is not written
    bgtu    a3, t1, 2f              // above 'z' (unsigned): it is not written
    addi    a3, a3, -0x20           // a lowercase letter becomes its uppercase one
    sb      a3, 0(a2)               // text[index] = byte
2:  addi    a1, a1, 1               // next byte
    j       1b
3:  ret
    .cfi_endproc
    .size   upper_in_place, . - upper_in_place

// The 32-byte area that upper_to_scratch writes and hands back: zero when the program starts,
// and known to this file only.
    .bss
    .p2align 4
upper_scratch:
    .space  32
    .type   upper_scratch, @object
    .size   upper_scratch, 32

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits
