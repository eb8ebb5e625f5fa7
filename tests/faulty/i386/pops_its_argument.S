// Planted fault: count_length takes its argument off the stack as it returns (ret $4, as a
// stdcall routine would), where a cdecl caller removes it itself.

    .text
// int32_t count_length(const char* text): edx = text, eax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%edx,%eax)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incl    %eax                    // next byte
    jmp     1b
2:  ret     $4                      // the fault: the caller's stack pointer moves by 4

    .section .note.GNU-stack, "", @progbits
