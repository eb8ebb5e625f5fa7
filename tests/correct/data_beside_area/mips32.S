// Correct routines that keep data of their own right beside upper_to_scratch's area, as bare
// labels with no size: count_length notes the last length in the word right before the area,
// upper_to_scratch counts its calls in the word right behind it. The bytes are theirs to write.

    .text
// int32_t count_length(const char* text): a0 = text, v0 = index and the result, t0 = the
// byte's address, then last_length's, t1 = the byte.
    .globl  count_length
    .type   count_length, @function
    .p2align 2
count_length:
    .set    noreorder
    .cpload $t9
    .set    reorder
    li      $v0, 0                  // index = 0
1:  addu    $t0, $a0, $v0           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 2f                 // the terminator: the index is the length
    addiu   $v0, $v0, 1             // next byte
    b       1b
2:  la      $t0, last_length
    sw      $v0, 0($t0)             // last_length = the length
    jr      $ra
    .size   count_length, . - count_length

// char* upper_to_scratch(const char* source): a0 = source, v0 = upper_scratch and the result,
// a2 = index, t0 = the source byte's address, then its place in upper_scratch, t1 = the byte;
// t2 and t3 hold the bounds 'a' and 'z', t4 calls' count.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 2
upper_to_scratch:
    .set    noreorder
    .cpload $t9
    .set    reorder
    la      $v0, upper_scratch      // the area to write, and the result
    lw      $t4, 32($v0)            // calls, right behind the area
    addiu   $t4, $t4, 1
    sw      $t4, 32($v0)            // one more call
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

    .data
    .p2align 6
last_length:
    .space  4
upper_scratch:
    .space  32
calls:
    .word   0

    .section .note.GNU-stack, "", @progbits
