// Planted fault: upper_in_place keeps a constant in d9, whose low 64 bits AAPCS64 asks it to keep,
// and never puts it back.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// void upper_in_place(char* text): x0 = text, x1 = index, w2 = the byte, w3 = byte - 'a',
// d9 = all ones (not saved: the fault).
    .globl  SYMBOL(upper_in_place)
    .p2align 2
SYMBOL(upper_in_place):
    movi    d9, #0xffffffffffffffff // over whatever the caller kept in d9
    mov     x1, #0                  // index = 0
1:  ldrb    w2, [x0, x1]            // byte = text[index]
    cbz     w2, 3f                  // the terminator: done
    sub     w3, w2, #0x61
    cmp     w3, #25                 // a to z?
    b.hi    2f
    sub     w2, w2, #0x20           // to A to Z, in its place
    strb    w2, [x0, x1]
2:  add     x1, x1, #1              // next byte
    b       1b
3:  ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", %progbits
#endif
