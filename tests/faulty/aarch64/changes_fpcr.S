// Planted fault: count_length turns on flush-to-zero in FPCR and leaves it on.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): x0 = text and then the result, x1 = index and first
// FPCR, w2 = the byte.
    .globl  SYMBOL(count_length)
    .p2align 2
SYMBOL(count_length):
    mrs     x1, fpcr
    orr     x1, x1, #(1 << 24)      // the fault: flush-to-zero, for the caller too
    msr     fpcr, x1
    mov     x1, #0                  // index = 0
1:  ldrb    w2, [x0, x1]            // byte = text[index]
    cbz     w2, 2f                  // the terminator: the index is the length
    add     x1, x1, #1              // next byte
    b       1b
2:  mov     w0, w1                  // the length is the result
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", %progbits
#endif
