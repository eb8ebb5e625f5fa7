# count_length and copy_into for MIPS32 o32, little-endian (Linux).
# The arguments come in $a0 and $a1, the result goes back in $v0; $v0, $v1, $a0 to $a3, $t0 to
# $t9, $at and $gp may be changed, $s0 to $s7, $fp, $sp and $f20 to $f31 must come back as
# they were. The assembler fills the delay slot after each branch and jump with a nop.
    .text

# int32_t count_length(const char* text): $a0 = text, $v0 = index and the result,
# $t0 = the byte's address, $t1 = the byte.
    .globl  count_length
    .type   count_length, @function
count_length:
    li      $v0, 0                  # index = 0
1:  addu    $t0, $a0, $v0           # address of text[index]
    lbu     $t1, 0($t0)             # byte = text[index]
    beqz    $t1, 2f                 # the terminator: the index is the length
    addiu   $v0, $v0, 1             # next byte
    b       1b
2:  jr      $ra

# void copy_into(char* destination, const char* source): $a0 = destination, $a1 = source,
# $a2 = index, $t0 = an address, $t1 = the byte.
    .globl  copy_into
    .type   copy_into, @function
copy_into:
    li      $a2, 0                  # index = 0
1:  addu    $t0, $a1, $a2           # address of source[index]
    lbu     $t1, 0($t0)             # byte = source[index]
    addu    $t0, $a0, $a2           # address of destination[index]
    sb      $t1, 0($t0)             # destination[index] = byte, the terminator too
    addiu   $a2, $a2, 1             # next byte
    bnez    $t1, 1b                 # until the terminator is written
    jr      $ra

    .section .note.GNU-stack, "", @progbits
