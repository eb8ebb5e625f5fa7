// Planted fault: count_length keeps x19 at the stack pointer without moving it down first: the
// words from sp up are its caller's.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): x0 = text and then the result, x19 = index,
// w2 = the byte.
    .globl  SYMBOL(count_length)
    .p2align 2
SYMBOL(count_length):
    str     x19, [sp]               // the fault: should be str x19, [sp, #-16]!
    mov     x19, #0                 // index = 0
1:  ldrb    w2, [x0, x19]           // byte = text[index]
    cbz     w2, 2f                  // the terminator: the index is the length
    add     x19, x19, #1            // next byte
    b       1b
2:  mov     w0, w19                 // the length is the result
    ldr     x19, [sp]               // x19 back, the caller's word changed
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", %progbits
#endif
