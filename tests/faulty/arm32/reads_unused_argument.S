// Planted fault: count_length reads its text through r2, where an earlier checker happened to
// leave a copy of the argument; the text arrives in r0 alone.

    .syntax unified
    .arm
    .text
// int32_t count_length(const char* text): r0 = text, but r2 is read instead (the fault), r1 =
// index, r3 = the byte.
    .globl  count_length
    .type   count_length, %function
    .p2align 2
count_length:
    mov     r1, #0                  // index = 0
1:  ldrb    r3, [r2, r1]            // byte = text[index], from the wrong register
    cmp     r3, #0                  // the terminator?
    beq     2f                      // then the index is the length
    add     r1, r1, #1              // next byte
    b       1b
2:  mov     r0, r1                  // the length is the result
    bx      lr

    .section .note.GNU-stack, "", %progbits
