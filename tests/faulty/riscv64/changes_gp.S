// Planted fault: count_length counts in gp, the global pointer, as if it were a spare register.

    .text
// int32_t count_length(const char* text): a0 = text and then the result, gp = index,
// a2 = the byte's address, a3 = the byte.
    .globl  count_length
    .p2align 2
count_length:
    li      gp, 0                   // index = 0, over the program's global pointer
1:  add     a2, a0, gp              // address of text[index]
    lbu     a3, 0(a2)               // byte = text[index]
    beqz    a3, 2f                  // the terminator: the index is the length
    addi    gp, gp, 1               // next byte
    j       1b
2:  sext.w  a0, gp                  // the length is the result; gp stays changed
    ret

    .section .note.GNU-stack, "", @progbits
