// The four routines written correctly in ways the checker must not take for faults: rsi kept in
// the home space, rdi and rsi pushed and popped, aligned 16-byte reads that stay inside the
// text's page, rep movsb after cld, and the upper half of ymm6, which the convention does not
// keep, changed.

    .text

// count_length: 16 bytes at a time from the aligned block holding text[0]; an aligned read
// never crosses into the next page. rsi = text (kept in the home space), rax = the block,
// edx = its zero bytes.
    .globl  count_length
    .p2align 4
count_length:
    movq    %rsi, 8(%rsp)           // the home space is the routine's own
    movq    %rcx, %rsi
    movq    %rcx, %rax
    andq    $-16, %rax              // the aligned block holding text[0]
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
    subq    %rsi, %rax
    addq    %rdx, %rax
    movq    8(%rsp), %rsi
    ret
2:  bsfl    %edx, %eax              // the terminator in the first block
    movq    8(%rsp), %rsi
    ret

// copy_into: the length first, then length + 1 bytes front to back with rep movsb, which needs
// rdi and rsi.
    .globl  copy_into
    .p2align 4
copy_into:
    pushq   %rdi
    pushq   %rsi
    movq    %rcx, %rdi
    movq    %rdx, %rsi
    xorl    %ecx, %ecx
1:  cmpb    $0, (%rsi,%rcx)
    je      2f
    incq    %rcx
    jmp     1b
2:  incq    %rcx                    // the terminator too
    cld
    rep movsb
    popq    %rsi
    popq    %rdi
    ret

// upper_to_scratch: the upper half of ymm6 changed, the source pointer kept in the home space.
    .globl  upper_to_scratch
    .p2align 4
upper_to_scratch:
    vinsertf128 $1, %xmm0, %ymm6, %ymm6 // xmm6 stays as it was
    vzeroupper
    movq    %rcx, 16(%rsp)
    leaq    area(%rip), %rax
    xorl    %ecx, %ecx
1:  movq    16(%rsp), %rdx
    movzbl  (%rdx,%rcx), %edx
    leal    -0x61(%rdx), %r8d
    cmpb    $25, %r8b               // a to z?
    ja      2f
    subb    $0x20, %dl
2:  movb    %dl, (%rax,%rcx)
    incq    %rcx
    testb   %dl, %dl
    jne     1b
    ret

// upper_in_place: r12 = index, saved on the stack.
    .globl  upper_in_place
    .p2align 4
upper_in_place:
    pushq   %r12
    xorl    %r12d, %r12d
1:  movzbl  (%rcx,%r12), %eax
    testb   %al, %al
    je      3f
    leal    -0x61(%rax), %edx
    cmpb    $25, %dl                // a to z?
    ja      2f
    subb    $0x20, %al
    movb    %al, (%rcx,%r12)
2:  incq    %r12
    jmp     1b
3:  popq    %r12
    ret

    .bss
area:
    .space  32
