| count_length and copy_into for m68k (System V, Linux).
| The arguments lie on the stack above the return address: the first at 4(%sp), the second at
| 8(%sp). The result goes back in d0 (a pointer in a0 too); d0, d1, a0, a1, fp0 and fp1 may be
| changed, d2 to d7, a2 to a6, fp2 to fp7 and FPCR must come back as they were.
    .text

| int32_t count_length(const char* text): a0 = text, d0 = index and the result.
    .globl  count_length
    .type   count_length, @function
count_length:
    move.l  4(%sp), %a0             | text
    moveq   #0, %d0                 | index = 0
1:  tst.b   (%a0,%d0.l)             | the terminator?
    jeq     2f                      | then the index is the length
    addq.l  #1, %d0                 | next byte
    jra     1b
2:  rts

| void copy_into(char* destination, const char* source): a0 = destination, a1 = source,
| d0 = index, d1 = byte.
    .globl  copy_into
    .type   copy_into, @function
copy_into:
    move.l  4(%sp), %a0             | destination
    move.l  8(%sp), %a1             | source
    moveq   #0, %d0                 | index = 0
1:  move.b  (%a1,%d0.l), %d1        | byte = source[index]
    move.b  %d1, (%a0,%d0.l)        | destination[index] = byte, the terminator too
    addq.l  #1, %d0                 | next byte
    tst.b   %d1                     | was it the terminator?
    jne     1b
    rts

    .section .note.GNU-stack, "", @progbits
