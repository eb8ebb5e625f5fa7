// Planted fault: count_length sets the rounding mode to toward zero and leaves it so.

    .text
// int32_t count_length(const char* text): a0 = text and then the result, a1 = index,
// a2 = the byte's address, a3 = the byte.
    .globl  count_length
    .p2align 2
count_length:
    fsrmi   1                       // the fault: frm is the caller's too
    li      a1, 0                   // index = 0
1:  add     a2, a0, a1              // address of text[index]
    lbu     a3, 0(a2)               // byte = text[index]
    beqz    a3, 2f                  // the terminator: the index is the length
    addi    a1, a1, 1               // next byte
    j       1b
2:  sext.w  a0, a1                  // the length is the result
    ret

    .section .note.GNU-stack, "", @progbits
