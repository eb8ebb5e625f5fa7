// Planted fault: count_length counts in r4, which AAPCS asks it to keep, and never puts it back.

    .syntax unified
    .arm
    .text
// int32_t count_length(const char* text): r0 = text and then the result, r4 = index (not
// saved: the fault), r2 = the byte.
    .globl  count_length
    .type   count_length, %function
    .p2align 2
count_length:
    mov     r4, #0                  // index = 0, over whatever the caller kept in r4
1:  ldrb    r2, [r0, r4]            // byte = text[index]
    cmp     r2, #0                  // the terminator?
    beq     2f                      // then the index is the length
    add     r4, r4, #1              // next byte
    b       1b
2:  mov     r0, r4                  // the length is the result; r4 stays changed
    bx      lr

    .section .note.GNU-stack, "", %progbits
