// Planted fault: count_length reads its text through x2, where a caller once happened to leave a
// copy of its argument; the convention gives the text in x0 alone.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): x2 = text (the fault: it is in x0), x1 = index,
// w3 = the byte, x0 = the result.
    .globl  SYMBOL(count_length)
    .p2align 2
SYMBOL(count_length):
    mov     x1, #0                  // index = 0
1:  ldrb    w3, [x2, x1]            // byte = text[index]
    cbz     w3, 2f                  // the terminator: the index is the length
    add     x1, x1, #1              // next byte
    b       1b
2:  mov     w0, w1                  // the length is the result
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", %progbits
#endif
