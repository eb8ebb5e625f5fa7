// Planted fault: upper_in_place keeps r4 at [sp], as if it had pushed it: but the word at the
// stack pointer at entry is the caller's, and a push would have stored below it.

    .syntax unified
    .arm
    .text
// void upper_in_place(char* text): r0 = text, r1 = index, r4 = the byte (the caller's r4 kept
// at [sp] meanwhile: the fault).
    .globl  upper_in_place
    .type   upper_in_place, %function
    .p2align 2
upper_in_place:
    str     r4, [sp]                // over the caller's word, without moving sp down first
    mov     r1, #0                  // index = 0
1:  ldrb    r4, [r0, r1]            // byte = text[index]
    cmp     r4, #0                  // the terminator?
    beq     3f                      // then every letter is done
    cmp     r4, #0x61               // below 'a' (unsigned)?
    blo     2f                      // then it is not written
    cmp     r4, #0x7A               // above 'z' (unsigned)?
    bhi     2f                      // then it is not written
    sub     r4, r4, #0x20           // a lowercase letter becomes its uppercase one
    strb    r4, [r0, r1]            // text[index] = byte
2:  add     r1, r1, #1              // next byte
    b       1b
3:  ldr     r4, [sp]                // r4 back, but the caller's word stays overwritten
    bx      lr

    .section .note.GNU-stack, "", %progbits
