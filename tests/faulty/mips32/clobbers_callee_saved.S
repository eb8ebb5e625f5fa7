// Planted fault: count_length counts in s0, which o32 asks it to keep, and never puts it back.

    .text
// int32_t count_length(const char* text): a0 = text, s0 = index (not saved: the fault),
// t0 = the byte's address, t1 = the byte, v0 = the result.
    .globl  count_length
    .p2align 2
count_length:
    li      $s0, 0                  // index = 0, over whatever the caller kept in s0
1:  addu    $t0, $a0, $s0           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 2f                 // the terminator: the index is the length
    addiu   $s0, $s0, 1             // next byte
    b       1b
2:  move    $v0, $s0                // the length is the result; s0 stays changed
    jr      $ra

    .section .note.GNU-stack, "", @progbits
