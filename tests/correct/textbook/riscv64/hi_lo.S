# upper_to_scratch as RISC-V courses write it: the area's absolute address built by lui from its
# upper 20 bits and addi from its lower 12.
# a0 = source, then the area and the result; t0 = the area, t1 = index, t2 = the byte,
# t3 = its address, t4 = 'a', t5 = 'z'.
    .text
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
upper_to_scratch:
    lui     t0, %hi(area)
    addi    t0, t0, %lo(area)
    li      t1, 0
    li      t4, 'a'
    li      t5, 'z'
next:
    add     t3, a0, t1
    lbu     t2, 0(t3)
    bltu    t2, t4, store
    bgtu    t2, t5, store
    addi    t2, t2, -32
store:
    add     t3, t0, t1
    sb      t2, 0(t3)
    addi    t1, t1, 1
    bnez    t2, next
    mv      a0, t0
    ret

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
