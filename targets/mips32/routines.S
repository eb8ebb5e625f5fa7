// The four text routines for 32-bit MIPS under the o32 calling convention (Linux, little- or
// big-endian alike): arguments arrive in a0 and a1, a result goes back in v0. Each routine is
// one loop over a byte index that starts at 0, and uses only v0, a0 to a2, t0 to t3 and at
// (which the assembler's bltu and bgtu use), which the convention lets it change without
// saving them; upper_to_scratch also sets gp, which o32 position-independent code sets in each
// routine that needs it. MIPS loads and stores take a
// base register and a constant, so the address of each byte (base plus index) is worked out
// in a register of its own. The assembler fills the delay slot after each branch and jump.

    .text

// int32_t count_length(const char* text): a0 = text, v0 = index and then the result,
// t0 = the byte's address, t1 = the byte.
    .globl  count_length
    .type   count_length, @function
    .p2align 2
count_length:
    .cfi_startproc
    li      $v0, 0                  // index = 0
1:  addu    $t0, $a0, $v0           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 2f                 // the terminator: the index is the length
    addiu   $v0, $v0, 1             // next byte
    b       1b
2:  jr      $ra
    .cfi_endproc
    .size   count_length, . - count_length

// void copy_into(char* destination, const char* source): a0 = destination, a1 = source,
// a2 = index, t0 = the source byte's address, t1 = the byte, then t0 = its destination.
    .globl  copy_into
    .type   copy_into, @function
    .p2align 2
copy_into:
    .cfi_startproc
    li      $a2, 0                  // index = 0
1:  addu    $t0, $a1, $a2           // address of source[index]
    lbu     $t1, 0($t0)             // byte = source[index]
    beqz    $t1, 2f                 // the terminator: the text is copied
    addu    $t0, $a0, $a2           // address of destination[index]
    sb      $t1, 0($t0)             // destination[index] = byte
    addiu   $a2, $a2, 1             // next byte
    b       1b
2:  addu    $t0, $a0, $a2           // address of destination[index], index = length
    sb      $zero, 0($t0)           // the terminator
    jr      $ra
    .cfi_endproc
    .size   copy_into, . - copy_into

// char* upper_to_scratch(const char* source): a0 = source, v0 = upper_scratch and the result,
// a2 = index, t0 = the source byte's address, t1 = the byte, then t0 = its place in
// upper_scratch; t2 and t3 hold the bounds 'a' and 'z'.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 2
upper_to_scratch:
    .cfi_startproc
    // The program may be loaded at any address: its data is found through gp, which a routine
    // works out from its own address, in t9 at every call.
    .set    noreorder
    .cpload $t9
    .set    reorder
    la      $v0, upper_scratch      // the area to write, and the result
    li      $t2, 0x61               // 'a'
    li      $t3, 0x7A               // 'z'
    li      $a2, 0                  // index = 0
1:  addu    $t0, $a0, $a2           // address of source[index]
    lbu     $t1, 0($t0)             // byte = source[index]
    beqz    $t1, 3f                 // the terminator: the text is copied
    bltu    $t1, $t2, 2f            // below 'a' (unsigned): it stays as it is
    bgtu    $t1, $t3, 2f            // above 'z' (unsigned): it stays as it is
    addiu   $t1, $t1, -0x20         // a lowercase letter becomes its uppercase one
2:  addu    $t0, $v0, $a2           // address of upper_scratch[index]
    sb      $t1, 0($t0)             // upper_scratch[index] = byte
    addiu   $a2, $a2, 1             // next byte
    b       1b
3:  addu    $t0, $v0, $a2           // address of upper_scratch[index], index = length
    sb      $zero, 0($t0)           // the terminator
    jr      $ra
    .cfi_endproc
    .size   upper_to_scratch, . - upper_to_scratch

// void upper_in_place(char* text): a0 = text, a1 = index, t0 = the byte's address,
// t1 = the byte; t2 and t3 hold the bounds 'a' and 'z'.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .p2align 2
upper_in_place:
    .cfi_startproc
    li      $t2, 0x61               // 'a'
    li      $t3, 0x7A               // 'z'
    li      $a1, 0                  // index = 0
1:  addu    $t0, $a0, $a1           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 3f                 // the terminator: every letter is done
    bltu    $t1, $t2, 2f            // below 'a' (unsigned): it is not written
    bgtu    $t1, $t3, 2f            // above 'z' (unsigned): it is not written
    addiu   $t1, $t1, -0x20         // a lowercase letter becomes its uppercase one
    sb      $t1, 0($t0)             // text[index] = byte
2:  addiu   $a1, $a1, 1             // next byte
    b       1b
3:  jr      $ra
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
