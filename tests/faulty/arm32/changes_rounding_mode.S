// Planted fault: upper_to_scratch sets FPSCR's rounding mode to round toward zero, as code that
// converts floating-point values might, and returns without putting the caller's mode back.

    .syntax unified
    .arm
    .text
// char* upper_to_scratch(const char* source): r0 = source and then the result,
// r1 = upper_scratch, r2 = index, r3 = the byte, and first FPSCR.
    .globl  upper_to_scratch
    .type   upper_to_scratch, %function
    .p2align 2
upper_to_scratch:
    vmrs    r3, fpscr
    orr     r3, r3, #0x00C00000     // RMode = 0b11, round toward zero: the fault
    vmsr    fpscr, r3
    ldr     r1, 4f                  // the area's distance from the pc read below,
0:  add     r1, pc, r1              // which is that instruction's address + 8
    mov     r2, #0                  // index = 0
1:  ldrb    r3, [r0, r2]            // byte = source[index]
    cmp     r3, #0                  // the terminator?
    beq     3f                      // then the text is copied
    cmp     r3, #0x61               // below 'a' (unsigned)?
    blo     2f                      // then it stays as it is
    cmp     r3, #0x7A               // above 'z' (unsigned)?
    bhi     2f                      // then it stays as it is
    sub     r3, r3, #0x20           // a lowercase letter becomes its uppercase one
2:  strb    r3, [r1, r2]            // upper_scratch[index] = byte
    add     r2, r2, #1              // next byte
    b       1b
3:  strb    r3, [r1, r2]            // the terminator (the byte is 0), at index = length
    mov     r0, r1                  // the area is the result
    bx      lr
4:  .word   upper_scratch - (0b + 8)

    .bss
    .p2align 4
upper_scratch:
    .space  32

    .section .note.GNU-stack, "", %progbits
