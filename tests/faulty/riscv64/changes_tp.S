// Planted fault: count_length counts in tp, the thread pointer, as if it were a spare register.

    .text
// int32_t count_length(const char* text): a0 = text and then the result, tp = index,
// a2 = the byte's address, a3 = the byte.
    .globl  count_length
    .p2align 2
count_length:
    li      tp, 0                   // index = 0, over the thread's pointer
1:  add     a2, a0, tp              // address of text[index]
    lbu     a3, 0(a2)               // byte = text[index]
    beqz    a3, 2f                  // the terminator: the index is the length
    addi    tp, tp, 1               // next byte
    j       1b
2:  sext.w  a0, tp                  // the length is the result; tp stays changed
    ret

    .section .note.GNU-stack, "", @progbits
