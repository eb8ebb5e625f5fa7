// Planted fault: count_length reads its text through a2, where a caller once happened to leave a
// copy of its argument; the convention gives the text in a0 alone.

    .text
// int32_t count_length(const char* text): a2 = text (the fault: it is in a0), a1 = index,
// a3 = the byte's address, a4 = the byte, a0 = the result.
    .globl  count_length
    .p2align 2
count_length:
    li      a1, 0                   // index = 0
1:  add     a3, a2, a1              // address of text[index]
    lbu     a4, 0(a3)               // byte = text[index]
    beqz    a4, 2f                  // the terminator: the index is the length
    addi    a1, a1, 1               // next byte
    j       1b
2:  sext.w  a0, a1                  // the length is the result
    ret

    .section .note.GNU-stack, "", @progbits
