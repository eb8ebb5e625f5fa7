// The four routines written correctly in ways the checker must not take for faults: x19, x20,
// d8 and the frame record saved on the stack, and the upper halves of v8 and v15, which the
// convention does not keep, changed.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#define PAGE(name) name@PAGE
#define PAGE_OFFSET(name) name@PAGEOFF
#else
#define SYMBOL(name) name
#define PAGE(name) name
#define PAGE_OFFSET(name) :lo12:name
#endif

    .text

// count_length: x19 = index, w20 = the byte, both saved on the stack.
    .globl  SYMBOL(count_length)
    .p2align 2
SYMBOL(count_length):
    stp     x19, x20, [sp, #-16]!
    mov     x19, #0
1:  ldrb    w20, [x0, x19]
    cbz     w20, 2f
    add     x19, x19, #1
    b       1b
2:  mov     w0, w19
    ldp     x19, x20, [sp], #16
    ret

// copy_into: the upper halves of v8 and v15 changed, their low halves d8 and d15 not.
    .globl  SYMBOL(copy_into)
    .p2align 2
SYMBOL(copy_into):
    mov     v8.d[1], x1
    mov     v15.d[1], x0
    mov     x2, #0
1:  ldrb    w3, [x1, x2]
    strb    w3, [x0, x2]
    add     x2, x2, #1
    cbnz    w3, 1b                  // the terminator copied last
    ret

// upper_to_scratch: the source pointer kept in d8, saved on the stack.
    .globl  SYMBOL(upper_to_scratch)
    .p2align 2
SYMBOL(upper_to_scratch):
    str     d8, [sp, #-16]!
    fmov    d8, x0
    adrp    x1, PAGE(area)
    add     x1, x1, PAGE_OFFSET(area)
    mov     x2, #0
1:  fmov    x0, d8
    ldrb    w3, [x0, x2]
    sub     w4, w3, #0x61
    cmp     w4, #25                 // a to z?
    b.hi    2f
    sub     w3, w3, #0x20
2:  strb    w3, [x1, x2]
    add     x2, x2, #1
    cbnz    w3, 1b
    mov     x0, x1
    ldr     d8, [sp], #16
    ret

// upper_in_place: with a frame record, as compiled code makes one.
    .globl  SYMBOL(upper_in_place)
    .p2align 2
SYMBOL(upper_in_place):
    stp     x29, x30, [sp, #-16]!
    mov     x29, sp
    mov     x1, #0
1:  ldrb    w2, [x0, x1]
    cbz     w2, 3f
    sub     w3, w2, #0x61
    cmp     w3, #25                 // a to z?
    b.hi    2f
    sub     w2, w2, #0x20
    strb    w2, [x0, x1]
2:  add     x1, x1, #1
    b       1b
3:  ldp     x29, x30, [sp], #16
    ret

    .bss
area:
    .space  32

#if defined(__ELF__)
    .section .note.GNU-stack, "", %progbits
#endif
