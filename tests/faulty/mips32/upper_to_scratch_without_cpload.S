// Planted fault: upper_to_scratch finds its area through gp without setting gp first: o32
// position-independent code works gp out from t9 in each routine (.cpload $t9), and a caller's
// gp is nothing a routine may count on.

    .text
// char* upper_to_scratch(const char* source): a0 = source, v0 = upper_scratch and the result,
// a2 = index, t0 = the source byte's address, t1 = the byte, then t0 = its place in
// upper_scratch; t2 and t3 hold the bounds 'a' and 'z'.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 2
upper_to_scratch:
    lw      $v0, %got(upper_scratch)($gp) // its address, from the table gp points to: unset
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
    .size   upper_to_scratch, . - upper_to_scratch

    .bss
    .p2align 4
upper_scratch:
    .space  32

    .section .note.GNU-stack, "", @progbits
