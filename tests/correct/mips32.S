# The four routines written correctly in ways the checker must not take for faults: arguments
# stored in the 16 bytes the caller sets aside for them above the stack pointer, s0 and ra saved
# in a frame of the routine's own, branch delay slots doing work, and every temporary used.

    .set    noreorder
    .text

# count_length: the text kept in its argument slot 0($sp) of the caller's area, re-read each
# pass; s0 = index, saved in a frame of 8 bytes; t0 = address, t1 = the byte.
    .globl  count_length
    .type   count_length, @function
    .ent    count_length
count_length:
    sw      $a0, 0($sp)
    addiu   $sp, $sp, -8
    sw      $s0, 4($sp)
    move    $s0, $zero
1:  lw      $t0, 8($sp)
    addu    $t0, $t0, $s0
    lbu     $t1, 0($t0)
    beqz    $t1, 2f
    nop
    b       1b
    addiu   $s0, $s0, 1             # in the delay slot
2:  move    $v0, $s0
    lw      $s0, 4($sp)
    jr      $ra
    addiu   $sp, $sp, 8             # in the delay slot
    .end    count_length
    .size   count_length, . - count_length

# copy_into: both arguments stored in their slots 0($sp) and 4($sp); t0 = index, t1 = the byte,
# t2 and t3 = addresses.
    .globl  copy_into
    .type   copy_into, @function
    .ent    copy_into
copy_into:
    sw      $a0, 0($sp)
    sw      $a1, 4($sp)
    move    $t0, $zero
1:  addu    $t2, $a1, $t0
    lbu     $t1, 0($t2)
    addu    $t3, $a0, $t0
    sb      $t1, 0($t3)
    bnez    $t1, 1b
    addiu   $t0, $t0, 1             # in the delay slot
    jr      $ra
    nop
    .end    copy_into
    .size   copy_into, . - copy_into

# upper_to_scratch: the area's address through gp, worked out from t9; ra saved in slot 12($sp)
# of the caller's area and changed; t0 = index, t1 = the byte, t2 = byte less 'a', t4 = 25.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .ent    upper_to_scratch
upper_to_scratch:
    .cpload $t9
    .set    reorder
    la      $v0, area
    .set    noreorder
    sw      $ra, 12($sp)            # ra kept in the caller's area meanwhile, and
    move    $ra, $zero              # changed
    lw      $ra, 12($sp)
    li      $t4, 25
    move    $t0, $zero
1:  addu    $t3, $a0, $t0
    lbu     $t1, 0($t3)
    addiu   $t2, $t1, -0x61
    sltu    $t5, $t4, $t2           # past z, or below a?
    bnez    $t5, 2f
    addu    $t3, $v0, $t0           # in the delay slot
    addiu   $t1, $t1, -0x20
2:  sb      $t1, 0($t3)
    bnez    $t1, 1b
    addiu   $t0, $t0, 1             # in the delay slot
    jr      $ra
    nop
    .end    upper_to_scratch
    .size   upper_to_scratch, . - upper_to_scratch

# upper_in_place: a0 = the text, stepped; t1 = the byte, t2 = byte less 'a', t4 = 25.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .ent    upper_in_place
upper_in_place:
    li      $t4, 25
1:  lbu     $t1, 0($a0)
    beqz    $t1, 3f
    addiu   $t2, $t1, -0x61
    sltu    $t5, $t4, $t2           # past z, or below a?
    bnez    $t5, 2f
    addiu   $t1, $t1, -0x20         # in the delay slot: used only when not taken
    sb      $t1, 0($a0)
2:  b       1b
    addiu   $a0, $a0, 1             # in the delay slot
3:  jr      $ra
    nop
    .end    upper_in_place
    .size   upper_in_place, . - upper_in_place

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
