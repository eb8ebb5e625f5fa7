// Planted fault: upper_in_place sets the lower bound 'a' but compares with an upper bound in t3
// that it never set: a caller that happens to leave 'z' there sees right results.

    .text
// void upper_in_place(char* text): a0 = text, a1 = index, t0 = the byte's address,
// t1 = the byte; t2 = 'a', t3 = whatever it held at entry (the fault).
    .globl  upper_in_place
    .p2align 2
upper_in_place:
    li      $t2, 0x61               // 'a'; no li $t3, 0x7A
    li      $a1, 0                  // index = 0
1:  addu    $t0, $a0, $a1           // address of text[index]
    lbu     $t1, 0($t0)             // byte = text[index]
    beqz    $t1, 3f                 // the terminator: every letter is done
    bltu    $t1, $t2, 2f            // below 'a' (unsigned): it is not written
    bgtu    $t1, $t3, 2f            // above the bound (unsigned): it is not written
    addiu   $t1, $t1, -0x20         // a lowercase letter becomes its uppercase one
    sb      $t1, 0($t0)             // text[index] = byte
2:  addiu   $a1, $a1, 1             // next byte
    b       1b
3:  jr      $ra

    .section .note.GNU-stack, "", @progbits
