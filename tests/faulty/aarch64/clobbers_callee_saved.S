// Planted fault: count_length counts in x19, which AAPCS64 asks it to keep, and never puts it back.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): x0 = text and then the result, x19 = index (not
// saved: the fault), w2 = the byte.
    .globl  SYMBOL(count_length)
    .p2align 2
SYMBOL(count_length):
    mov     x19, #0                 // index = 0, over whatever the caller kept in x19
1:  ldrb    w2, [x0, x19]           // byte = text[index]
    cbz     w2, 2f                  // the terminator: the index is the length
    add     x19, x19, #1            // next byte
    b       1b
2:  mov     w0, w19                 // the length is the result; x19 stays changed
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", %progbits
#endif
