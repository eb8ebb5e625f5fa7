// Planted fault: count_length keeps rbx in the word above its return address, which belongs to
// its caller, instead of pushing it.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text, rbx = index, rax = the result.
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    movq    %rbx, 8(%rsp)           // the fault: 8(%rsp) is the caller's, not ours
    xorl    %ebx, %ebx              // index = 0
1:  cmpb    $0, (%rdi,%rbx)         // text[index] is the terminator?
    je      2f                      // then the index is the length
    incq    %rbx                    // next byte
    jmp     1b
2:  movq    %rbx, %rax              // the length is the result
    movq    8(%rsp), %rbx           // rbx back, the caller's word changed
    ret

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
