// The four routines written correctly in ways the checker must not take for faults: s0, s1,
// fs0 and ra saved below the stack pointer after moving it down, and every temporary used.

    .text

// count_length: s0 = index, s1 = the byte, both saved on the stack.
    .globl  count_length
    .p2align 2
count_length:
    addi    sp, sp, -16
    sd      s0, 0(sp)
    sd      s1, 8(sp)
    li      s0, 0
1:  add     t0, a0, s0
    lbu     s1, 0(t0)
    beqz    s1, 2f
    addi    s0, s0, 1
    j       1b
2:  sext.w  a0, s0
    ld      s0, 0(sp)
    ld      s1, 8(sp)
    addi    sp, sp, 16
    ret

// copy_into: the byte passes through fs0, saved on the stack.
    .globl  copy_into
    .p2align 2
copy_into:
    addi    sp, sp, -16
    fsd     fs0, 0(sp)
    li      t0, 0
1:  add     t1, a1, t0
    lbu     t2, 0(t1)
    fmv.d.x fs0, t2
    fmv.x.d t3, fs0
    add     t1, a0, t0
    sb      t3, 0(t1)
    addi    t0, t0, 1
    bnez    t3, 1b                  // the terminator copied last
    fld     fs0, 0(sp)
    addi    sp, sp, 16
    ret

// upper_to_scratch: t4 and t5 hold the bounds, t6 the area.
    .globl  upper_to_scratch
    .p2align 2
upper_to_scratch:
    lla     t6, area
    li      t4, 0x61
    li      t5, 0x7A
    li      t0, 0
1:  add     t1, a0, t0
    lbu     t2, 0(t1)
    bltu    t2, t4, 2f              // below a?
    bgtu    t2, t5, 2f              // above z?
    addi    t2, t2, -0x20
2:  add     t1, t6, t0
    sb      t2, 0(t1)
    addi    t0, t0, 1
    bnez    t2, 1b
    mv      a0, t6
    ret

// upper_in_place: ra saved on the stack, as compiled code does.
    .globl  upper_in_place
    .p2align 2
upper_in_place:
    addi    sp, sp, -16
    sd      ra, 8(sp)
    li      a6, 0x61
    li      a7, 0x7A
1:  lbu     a5, 0(a0)
    beqz    a5, 3f
    bltu    a5, a6, 2f              // below a?
    bgtu    a5, a7, 2f              // above z?
    addi    a5, a5, -0x20
    sb      a5, 0(a0)
2:  addi    a0, a0, 1
    j       1b
3:  ld      ra, 8(sp)
    addi    sp, sp, 16
    ret

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
