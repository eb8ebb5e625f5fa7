// Planted fault: count_length calls a helper of its own without saving its return address, so
// its final ret returns to the instruction after that call, and the counting loop reads on past
// the terminator, from zero byte to zero byte, until memory ends: a read that runs away, which
// faults again further on when the page it first faulted on is readable, and is no write.

    .text
// int32_t count_length(const char* text): a0 = text, a1 = the byte's address, t0 = the byte.
    .globl  count_length
    .p2align 2
count_length:
    mv      a1, a0                  // from the first byte
    call    3f                      // sets ra to 1f (the fault: ra is not saved first)
1:  lbu     t0, 0(a1)               // byte = *address
    addi    a1, a1, 1               // next byte
    bnez    t0, 1b                  // on to the terminator
    sub     a0, a1, a0
    addi    a0, a0, -1              // the length, short of the terminator
    ret                             // to 1b once more, with ra as the call left it
3:  ret

    .section .note.GNU-stack, "", @progbits
