// upper_to_scratch as AArch64 courses write it: the area's address from the literal pool.
// x0 = source, x1 = the area, x2 = index, w3 = the byte; the area goes back in x0.
    .text
    .globl  upper_to_scratch
    .type   upper_to_scratch, %function
upper_to_scratch:
    ldr     x1, =area
    mov     x2, #0
next:
    ldrb    w3, [x0, x2]
    cmp     w3, #'a'
    b.lo    store
    cmp     w3, #'z'
    b.hi    store
    sub     w3, w3, #32
store:
    strb    w3, [x1, x2]
    add     x2, x2, #1
    cbnz    w3, next
    mov     x0, x1
    ret
    .ltorg

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", %progbits
