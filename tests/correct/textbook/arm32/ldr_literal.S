@ upper_to_scratch as ARM courses write it: the area's address from the literal pool.
@ r0 = source, r1 = the area, r2 = index, r3 = the byte; the area goes back in r0.
    .syntax unified
    .arm
    .text
    .globl  upper_to_scratch
    .type   upper_to_scratch, %function
upper_to_scratch:
    ldr     r1, =area
    mov     r2, #0
next:
    ldrb    r3, [r0, r2]
    cmp     r3, #'a'
    blo     store
    cmp     r3, #'z'
    subls   r3, r3, #32
store:
    strb    r3, [r1, r2]
    add     r2, r2, #1
    cmp     r3, #0
    bne     next
    mov     r0, r1
    bx      lr
    .ltorg

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", %progbits
