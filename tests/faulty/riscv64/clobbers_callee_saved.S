// Planted fault: count_length counts in s1, which LP64D asks it to keep, and never puts it back.

    .text
// int32_t count_length(const char* text): a0 = text and then the result, s1 = index (not
// saved: the fault), a2 = the byte's address, a3 = the byte.
    .globl  count_length
    .p2align 2
count_length:
    li      s1, 0                   // index = 0, over whatever the caller kept in s1
1:  add     a2, a0, s1              // address of text[index]
    lbu     a3, 0(a2)               // byte = text[index]
    beqz    a3, 2f                  // the terminator: the index is the length
    addi    s1, s1, 1               // next byte
    j       1b
2:  sext.w  a0, s1                  // the length is the result; s1 stays changed
    ret

    .section .note.GNU-stack, "", @progbits
