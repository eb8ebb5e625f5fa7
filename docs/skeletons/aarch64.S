// count_length and copy_into for AArch64 (AAPCS64, Linux).
// The arguments come in x0 and x1, the result goes back in x0 (w0, its low half, for an
// int32_t); x0 to x18 may be changed (x18 only on Linux), x19 to x29 and d8 to d15 must come
// back as they were.
    .text

// int32_t count_length(const char* text): x0 = text, x1 = index, w2 = byte; w0 the result.
    .globl  count_length
    .type   count_length, %function
count_length:
    mov     x1, #0                  // index = 0
1:  ldrb    w2, [x0, x1]            // byte = text[index]
    cbz     w2, 2f                  // the terminator: the index is the length
    add     x1, x1, #1              // next byte
    b       1b
2:  mov     w0, w1                  // the length is the result
    ret

// void copy_into(char* destination, const char* source): x0 = destination, x1 = source,
// x2 = index, w3 = byte.
    .globl  copy_into
    .type   copy_into, %function
copy_into:
    mov     x2, #0                  // index = 0
1:  ldrb    w3, [x1, x2]            // byte = source[index]
    strb    w3, [x0, x2]            // destination[index] = byte, the terminator too
    add     x2, x2, #1              // next byte
    cbnz    w3, 1b                  // until the terminator is written
    ret

    .section .note.GNU-stack, "", %progbits
