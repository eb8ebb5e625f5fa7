# count_length and copy_into for RISC-V 64 (LP64D, Linux).
# The arguments come in a0 and a1, the result goes back in a0; a0 to a7 and t0 to t6 may be
# changed, s0 to s11, fs0 to fs11, sp, gp and tp must come back as they were.
    .text

# int32_t count_length(const char* text): a0 = text and then the result, t0 = index,
# t1 = the byte's address, t2 = the byte.
    .globl  count_length
    .type   count_length, @function
count_length:
    li      t0, 0                   # index = 0
1:  add     t1, a0, t0              # address of text[index]
    lbu     t2, 0(t1)               # byte = text[index]
    beqz    t2, 2f                  # the terminator: the index is the length
    addi    t0, t0, 1               # next byte
    j       1b
2:  mv      a0, t0                  # the length is the result
    ret

# void copy_into(char* destination, const char* source): a0 = destination, a1 = source,
# t0 = index, t1 = an address, t2 = the byte.
    .globl  copy_into
    .type   copy_into, @function
copy_into:
    li      t0, 0                   # index = 0
1:  add     t1, a1, t0              # address of source[index]
    lbu     t2, 0(t1)               # byte = source[index]
    add     t1, a0, t0              # address of destination[index]
    sb      t2, 0(t1)               # destination[index] = byte, the terminator too
    addi    t0, t0, 1               # next byte
    bnez    t2, 1b                  # until the terminator is written
    ret

    .section .note.GNU-stack, "", @progbits
