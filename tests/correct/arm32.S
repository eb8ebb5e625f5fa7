// The four routines written correctly in ways the checker must not take for faults: r4 to r11
// pushed with lr and popped into pc, d8 and d9 pushed with vpush and changed, a routine in
// Thumb code beside ARM ones, and every register the convention lets a routine change used.

    .syntax unified
    .text

// count_length (ARM): r4 = text, r5 = index, r6 = the byte; r4 to r11, lr, d8 and d9 saved.
    .arm
    .globl  count_length
    .type   count_length, %function
    .p2align 2
count_length:
    push    {r4-r11, lr}
    vpush   {d8-d9}
    vmov    d8, r0, r0              // kept registers changed, put back by vpop
    vmov.f64 d9, #1.0
    mov     r4, r0
    mov     r5, #0
1:  ldrb    r6, [r4, r5]
    cmp     r6, #0
    beq     2f
    add     r5, r5, #1
    b       1b
2:  mov     r0, r5
    vpop    {d8-d9}
    pop     {r4-r11, pc}
    .size   count_length, . - count_length

// copy_into (Thumb): r0 = destination, r1 = source, r2 = index, r3 = the byte.
    .thumb
    .globl  copy_into
    .type   copy_into, %function
    .p2align 1
    .thumb_func
copy_into:
    movs    r2, #0
1:  ldrb    r3, [r1, r2]
    strb    r3, [r0, r2]
    adds    r2, r2, #1
    cmp     r3, #0
    bne     1b
    bx      lr
    .size   copy_into, . - copy_into

// upper_to_scratch (ARM): r0 = source, r1 = the area, r2 = index, r3 = the byte, r12 = byte
// less 'a', ip and lr used as scratch; d0 to d7 and d16 up changed, which nobody keeps.
    .arm
    .globl  upper_to_scratch
    .type   upper_to_scratch, %function
    .p2align 2
upper_to_scratch:
    push    {lr}
    vmov    d0, r0, r0
    vmov    d7, r0, r0
    ldr     r1, 3f
0:  add     r1, pc, r1
    mov     r2, #0
1:  ldrb    r3, [r0, r2]
    sub     r12, r3, #0x61
    cmp     r12, #25                // a to z?
    subls   r3, r3, #0x20
    strb    r3, [r1, r2]
    add     r2, r2, #1
    cmp     r3, #0
    bne     1b
    mov     r0, r1
    mov     lr, #0
    pop     {pc}
    .p2align 2
3:  .word   area - (0b + 8)
    .size   upper_to_scratch, . - upper_to_scratch

// upper_in_place (ARM): r0 = text, r1 = the byte, r2 = byte less 'a'.
    .globl  upper_in_place
    .type   upper_in_place, %function
    .p2align 2
upper_in_place:
1:  ldrb    r1, [r0]
    cmp     r1, #0
    bxeq    lr
    sub     r2, r1, #0x61
    cmp     r2, #25                 // a to z?
    subls   r1, r1, #0x20
    strbls  r1, [r0]
    add     r0, r0, #1
    b       1b
    .size   upper_in_place, . - upper_in_place

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", %progbits
