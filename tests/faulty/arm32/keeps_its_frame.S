// Planted fault: count_length pushes r4 to count in it, then reads it back and returns without
// popping, so that the caller gets its stack pointer back 8 bytes too low.

    .syntax unified
    .arm
    .text
// int32_t count_length(const char* text): r0 = text and then the result, r4 = index (the
// caller's r4 kept at [sp] meanwhile), r2 = the byte.
    .globl  count_length
    .type   count_length, %function
    .p2align 2
count_length:
    push    {r4, lr}                // 8 bytes, to keep the stack pointer a multiple of 8
    mov     r4, #0                  // index = 0
1:  ldrb    r2, [r0, r4]            // byte = text[index]
    cmp     r2, #0                  // the terminator?
    beq     2f                      // then the index is the length
    add     r4, r4, #1              // next byte
    b       1b
2:  mov     r0, r4                  // the length is the result
    ldr     r4, [sp]                // r4 back, but the frame stays up: the fault
    bx      lr

    .section .note.GNU-stack, "", %progbits
