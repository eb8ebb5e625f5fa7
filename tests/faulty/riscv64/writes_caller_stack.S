// Planted fault: count_length keeps s1 at the stack pointer without moving it down first: the
// words from sp up are its caller's.

    .text
// int32_t count_length(const char* text): a0 = text and then the result, s1 = index,
// a2 = the byte's address, a3 = the byte.
    .globl  count_length
    .p2align 2
count_length:
    sd      s1, 0(sp)               // the fault: sp should have gone down by 16 first
    li      s1, 0                   // index = 0
1:  add     a2, a0, s1              // address of text[index]
    lbu     a3, 0(a2)               // byte = text[index]
    beqz    a3, 2f                  // the terminator: the index is the length
    addi    s1, s1, 1               // next byte
    j       1b
2:  sext.w  a0, s1                  // the length is the result
    ld      s1, 0(sp)               // s1 back, the caller's word changed
    ret

    .section .note.GNU-stack, "", @progbits
