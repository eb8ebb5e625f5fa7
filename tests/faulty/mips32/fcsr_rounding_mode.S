// Planted fault: count_length sets the FPU's rounding mode to truncate, as a float-to-integer
// conversion needs, and does not set it back.

    .text
// int32_t count_length(const char* text): a0 = text, v0 = index and then the result,
// t0 = the byte's address, then FCSR, t1 = the byte.
    .globl  count_length
    .p2align 2
count_length:
    cfc1    $t0, $31
    ori     $t0, $t0, 1             // the fault: rounding toward zero, kept
    ctc1    $t0, $31
    li      $v0, 0                  // index = 0
1:  addu    $t0, $a0, $v0           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 2f                 // the terminator: the index is the length
    addiu   $v0, $v0, 1             // next byte
    b       1b
2:  jr      $ra

    .section .note.GNU-stack, "", @progbits
