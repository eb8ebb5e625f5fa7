// The four routines written correctly in ways the checker must not take for faults: callee-saved
// registers pushed and popped, the red zone below the stack pointer, aligned 16-byte reads that
// stay inside the text's page, and rep movsb after cld.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text

// count_length: 16 bytes at a time from the aligned block holding text[0]; an aligned read
// never crosses into the next page. rbx = text (saved), rax = the block, edx = its zero bytes.
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    pushq   %rbx
    movq    %rdi, %rbx
    movq    %rdi, %rax
    andq    $-16, %rax              // the aligned block holding text[0]
    movl    %edi, %ecx
    andl    $15, %ecx               // the block's bytes before the text
    pxor    %xmm0, %xmm0
    pcmpeqb (%rax), %xmm0
    pmovmskb %xmm0, %edx            // a bit for each zero byte
    shrl    %cl, %edx               // not those before the text
    testl   %edx, %edx
    jnz     2f
1:  addq    $16, %rax               // the next block
    pxor    %xmm0, %xmm0
    pcmpeqb (%rax), %xmm0
    pmovmskb %xmm0, %edx
    testl   %edx, %edx
    jz      1b
    bsfl    %edx, %edx              // the terminator's place in its block
    subq    %rbx, %rax
    addq    %rdx, %rax
    popq    %rbx
    ret
2:  bsfl    %edx, %eax              // the terminator in the first block
    popq    %rbx
    ret

// copy_into: the length first, then length + 1 bytes front to back with rep movsb.
    .globl  SYMBOL(copy_into)
    .p2align 4
SYMBOL(copy_into):
    xorl    %ecx, %ecx
1:  cmpb    $0, (%rsi,%rcx)
    je      2f
    incq    %rcx
    jmp     1b
2:  incq    %rcx                    // the terminator too
    cld
    rep movsb
    ret

// upper_to_scratch: the source pointer kept in the red zone, 8 bytes below the stack pointer.
    .globl  SYMBOL(upper_to_scratch)
    .p2align 4
SYMBOL(upper_to_scratch):
    movq    %rdi, -8(%rsp)
    leaq    area(%rip), %rax
    xorl    %ecx, %ecx
1:  movq    -8(%rsp), %rdx
    movzbl  (%rdx,%rcx), %edx
    leal    -0x61(%rdx), %esi
    cmpb    $25, %sil               // a to z?
    ja      2f
    subb    $0x20, %dl
2:  movb    %dl, (%rax,%rcx)
    incq    %rcx
    testb   %dl, %dl
    jne     1b
    ret

// upper_in_place: r12 = index and r13 = text, both saved on the stack.
    .globl  SYMBOL(upper_in_place)
    .p2align 4
SYMBOL(upper_in_place):
    pushq   %r12
    pushq   %r13
    movq    %rdi, %r13
    xorl    %r12d, %r12d
1:  movzbl  (%r13,%r12), %eax
    testb   %al, %al
    je      3f
    leal    -0x61(%rax), %ecx
    cmpb    $25, %cl                // a to z?
    ja      2f
    subb    $0x20, %al
    movb    %al, (%r13,%r12)
2:  incq    %r12
    jmp     1b
3:  popq    %r13
    popq    %r12
    ret

    .bss
area:
    .space  32

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
