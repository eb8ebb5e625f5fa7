@ count_length and copy_into for 32-bit ARM, hard-float (AAPCS, Linux armhf).
@ The arguments come in r0 and r1, the result goes back in r0; r0 to r3 and r12 may be changed,
@ r4 to r11, sp and d8 to d15 must come back as they were. The routines are ARM code called
@ from Thumb code: each is typed %function and returns with bx lr, which switches back.
    .syntax unified
    .arm
    .text

@ int32_t count_length(const char* text): r0 = text and then the result, r1 = index, r2 = byte.
    .globl  count_length
    .type   count_length, %function
count_length:
    mov     r1, #0                  @ index = 0
1:  ldrb    r2, [r0, r1]            @ byte = text[index]
    cmp     r2, #0                  @ the terminator?
    beq     2f                      @ then the index is the length
    add     r1, r1, #1              @ next byte
    b       1b
2:  mov     r0, r1                  @ the length is the result
    bx      lr

@ void copy_into(char* destination, const char* source): r0 = destination, r1 = source,
@ r2 = index, r3 = byte.
    .globl  copy_into
    .type   copy_into, %function
copy_into:
    mov     r2, #0                  @ index = 0
1:  ldrb    r3, [r1, r2]            @ byte = source[index]
    strb    r3, [r0, r2]            @ destination[index] = byte, the terminator too
    add     r2, r2, #1              @ next byte
    cmp     r3, #0                  @ was it the terminator?
    bne     1b
    bx      lr

    .section .note.GNU-stack, "", %progbits
