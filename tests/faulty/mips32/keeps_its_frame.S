// Planted fault: count_length makes a frame to keep s0 in and returns without taking it down.

    .text
// int32_t count_length(const char* text): a0 = text, s0 = index (saved at 0($sp)),
// t0 = the byte's address, t1 = the byte, v0 = the result.
    .globl  count_length
    .p2align 2
count_length:
    addiu   $sp, $sp, -8            // a frame for s0
    sw      $s0, 0($sp)
    li      $s0, 0                  // index = 0
1:  addu    $t0, $a0, $s0           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 2f                 // the terminator: the index is the length
    addiu   $s0, $s0, 1             // next byte
    b       1b
2:  move    $v0, $s0                // the length is the result
    lw      $s0, 0($sp)             // s0 back, but the frame stays: the fault
    jr      $ra

    .section .note.GNU-stack, "", @progbits
