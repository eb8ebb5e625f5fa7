// Planted fault: count_length counts in the floating-point register f20 (a double: f20 and f21),
// which o32 asks it to keep, and never puts it back.

    .text
// int32_t count_length(const char* text): a0 = text, v0 = index and then the result,
// t0 = the byte's address, t1 = the byte, f20 = the length as a double (the fault).
    .globl  count_length
    .p2align 2
count_length:
    li      $v0, 0                  // index = 0
1:  addu    $t0, $a0, $v0           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 2f                 // the terminator: the index is the length
    addiu   $v0, $v0, 1             // next byte
    b       1b
2:  mtc1    $v0, $f20               // the length as a double, over the caller's f20
    cvt.d.w $f20, $f20
    jr      $ra

    .section .note.GNU-stack, "", @progbits
