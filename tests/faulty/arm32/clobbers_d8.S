// Planted fault: copy_into parks the destination in s17 while it loops. s17 is the high half of
// d8, which AAPCS asks a routine to keep whole; only that half changes.

    .syntax unified
    .arm
    .text
// void copy_into(char* destination, const char* source): r0 = destination (and s17 meanwhile:
// the fault), r1 = source, r2 = index, r3 = the byte.
    .globl  copy_into
    .type   copy_into, %function
    .p2align 2
copy_into:
    vmov    s17, r0                 // the destination, over the caller's high half of d8
    mov     r2, #0                  // index = 0
1:  ldrb    r3, [r1, r2]            // byte = source[index]
    cmp     r3, #0                  // the terminator?
    beq     2f                      // then the text is copied
    vmov    r0, s17                 // the destination
    strb    r3, [r0, r2]            // destination[index] = byte
    add     r2, r2, #1              // next byte
    b       1b
2:  vmov    r0, s17                 // the destination
    strb    r3, [r0, r2]            // the terminator (the byte is 0), at index = length
    bx      lr

    .section .note.GNU-stack, "", %progbits
