// Planted fault: count_length keeps s0 in a word above its 16-byte argument save area, without
// making a frame of its own, and so overwrites its caller's stack.

    .text
// int32_t count_length(const char* text): a0 = text, s0 = index (saved at 16($sp): the fault),
// t0 = the byte's address, t1 = the byte, v0 = the result.
    .globl  count_length
    .p2align 2
count_length:
    sw      $s0, 16($sp)            // the caller's word, not this routine's
    li      $s0, 0                  // index = 0
1:  addu    $t0, $a0, $s0           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 2f                 // the terminator: the index is the length
    addiu   $s0, $s0, 1             // next byte
    b       1b
2:  move    $v0, $s0                // the length is the result
    lw      $s0, 16($sp)            // s0 back
    jr      $ra

    .section .note.GNU-stack, "", @progbits
