// The four text routines for 32-bit ARM under its procedure call standard, hard-float (AAPCS,
// as on Linux's armhf): arguments arrive in r0 and r1, a result goes back in r0. A routine may
// change r0 to r3 and r12; it keeps r4 to r11, sp and d8 to d15, and leaves FPSCR's control bits
// as it found them. Each routine is one loop over a byte index that starts at 0, and uses only
// r0 to r3.
//
// The routines are ARM (A32) code, and each is typed as a function: a C or C++ compiler for
// armhf makes Thumb code by default, and only for a symbol typed %function does the linker turn
// the caller's call into one that switches the instruction set (blx). An untyped routine is
// entered as if it were Thumb code and crashes. Each returns with bx lr, which switches back to
// the caller's instruction set.

    .syntax unified
    .arm
    .text
    // The call frame information is for debuggers only (gdb's bt); the runtime unwinder of
    // this processor reads its own tables, which a routine that throws nothing does not need.
    .cfi_sections .debug_frame

// int32_t count_length(const char* text): r0 = text and then the result, r1 = index,
// r2 = the byte.
    .globl  count_length
    .type   count_length, %function
    .p2align 2
count_length:
    .cfi_startproc
    mov     r1, #0                  // index = 0
1:  ldrb    r2, [r0, r1]            // byte = text[index]
    cmp     r2, #0                  // the terminator?
    beq     2f                      // then the index is the length
    add     r1, r1, #1              // next byte
    b       1b
2:  mov     r0, r1                  // the length is the result
    bx      lr
    .cfi_endproc
    .size   count_length, . - count_length

// void copy_into(char* destination, const char* source): r0 = destination, r1 = source,
// r2 = index, r3 = the byte.
    .globl  copy_into
    .type   copy_into, %function
    .p2align 2
copy_into:
    .cfi_startproc
    mov     r2, #0                  // index = 0
1:  ldrb    r3, [r1, r2]            // byte = source[index]
    cmp     r3, #0                  // the terminator?
    beq     2f                      // then the text is copied
    strb    r3, [r0, r2]            // destination[index] = byte
    add     r2, r2, #1              // next byte
    b       1b
2:  strb    r3, [r0, r2]            // the terminator (the byte is 0), at index = length
    bx      lr
    .cfi_endproc
    .size   copy_into, . - copy_into

// char* upper_to_scratch(const char* source): r0 = source and then the result,
// r1 = upper_scratch, r2 = index, r3 = the byte.
    .globl  upper_to_scratch
    .type   upper_to_scratch, %function
    .p2align 2
upper_to_scratch:
    .cfi_startproc
    ldr     r1, 4f                  // the area's distance from the pc read below,
0:  add     r1, pc, r1              // which is that instruction's address + 8: the area to write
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
    // A program may be loaded at any address (PIE), so the area is reached relative to the pc.
4:  .word   upper_scratch - (0b + 8)
    .cfi_endproc
    .size   upper_to_scratch, . - upper_to_scratch

// void upper_in_place(char* text): r0 = text, r1 = index, r2 = the byte.
    .globl  upper_in_place
    .type   upper_in_place, %function
    .p2align 2
upper_in_place:
    .cfi_startproc
    mov     r1, #0                  // index = 0
1:  ldrb    r2, [r0, r1]            // byte = text[index]
    cmp     r2, #0                  // the terminator?
    beq     3f                      // then every letter is done
    cmp     r2, #0x61               // below 'a' (unsigned)?
    blo     2f                      // then it is not written
    cmp     r2, #0x7A               // above 'z' (unsigned)?
    bhi     2f                      // then it is not written
    sub     r2, r2, #0x20           // a lowercase letter becomes its uppercase one
    strb    r2, [r0, r1]            // text[index] = byte
2:  add     r1, r1, #1              // next byte
    b       1b
3:  bx      lr                      // the terminator and what lies behind it stay untouched
    .cfi_endproc
    .size   upper_in_place, . - upper_in_place

// The 32-byte area that upper_to_scratch writes and hands back: zero when the program starts,
// and known to this file only.
    .bss
    .p2align 4
upper_scratch:
    .space  32
    .type   upper_scratch, %object
    .size   upper_scratch, 32

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", %progbits
