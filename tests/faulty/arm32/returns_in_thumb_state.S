// Planted fault: count_length is Thumb code and returns with mov pc, lr, which keeps the Thumb
// state: the ARM code it returns to then runs as Thumb code. bx lr switches to the state the
// return address says.

    .syntax unified
    .thumb
    .text
// int32_t count_length(const char* text): r0 = text, r1 = index, r3 = the byte.
    .globl  count_length
    .type   count_length, %function
    .thumb_func
    .p2align 2
count_length:
    movs    r1, #0                  // index = 0
1:  ldrb    r3, [r0, r1]            // byte = text[index]
    cmp     r3, #0                  // the terminator?
    beq     2f                      // then the index is the length
    adds    r1, r1, #1              // next byte
    b       1b
2:  mov     r0, r1                  // the length is the result
    mov     pc, lr                  // the fault: stays in Thumb state
    .size   count_length, . - count_length

    .section .note.GNU-stack, "", %progbits
