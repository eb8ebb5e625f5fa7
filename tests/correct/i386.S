// The four routines written correctly in ways the checker must not take for faults: a routine
// writing its own argument's slot on the stack, which cdecl gives to the routine called, ebx,
// esi, edi and ebp pushed and popped, lodsb and stosb after cld, the area found without a
// relocation in the text, and the x87 control word changed and put back.

    .text
// count_length: edx = the text, stepped on in its own argument slot 4(%esp); eax = the count.
    .globl  count_length
    .type   count_length, @function
    .p2align 4
count_length:
    xorl    %eax, %eax
1:  movl    4(%esp), %edx
    cmpb    $0, (%edx)
    je      2f
    incl    4(%esp)                 // the slot is the routine's own to write
    incl    %eax
    jmp     1b
2:  ret
    .size   count_length, . - count_length

// copy_into: edi = destination and esi = source for lodsb and stosb, ebx = the byte, all three
// and ebp pushed and popped; where the copy ended is left in the source's own argument slot.
    .globl  copy_into
    .type   copy_into, @function
    .p2align 4
copy_into:
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %esi
    pushl   %edi
    pushl   %ebx
    movl    8(%ebp), %edi
    movl    12(%ebp), %esi
    cld
1:  lodsb
    stosb
    movb    %al, %bl
    testb   %bl, %bl
    jnz     1b
    movl    %esi, 12(%ebp)          // the second argument's slot is the routine's own too
    popl    %ebx
    popl    %edi
    popl    %esi
    popl    %ebp
    ret
    .size   copy_into, . - copy_into

// upper_to_scratch: ecx = the source, eax = the area, from the address of the next instruction,
// edx = index; ebx = the byte, pushed and popped.
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 4
upper_to_scratch:
    pushl   %ebx
    call    0f
0:  popl    %eax
    leal    area - 0b(%eax), %eax
    movl    8(%esp), %ecx
    xorl    %edx, %edx
1:  movzbl  (%ecx,%edx), %ebx
    subl    $0x61, %ebx
    cmpl    $25, %ebx               // a to z?
    ja      2f
    subl    $0x20, %ebx
2:  addl    $0x61, %ebx
    movb    %bl, (%eax,%edx)
    incl    %edx
    testb   %bl, %bl
    jnz     1b
    popl    %ebx
    ret
    .size   upper_to_scratch, . - upper_to_scratch

// upper_in_place: ecx = the text, eax = the byte; the x87 control word set to round toward
// zero at single precision, kept at 0(%esp) and put back before the return.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .p2align 4
upper_in_place:
    subl    $8, %esp
    fnstcw  (%esp)
    movw    (%esp), %ax
    andw    $0xf0ff, %ax
    orw     $0x0c00, %ax
    movw    %ax, 4(%esp)
    fldcw   4(%esp)
    movl    12(%esp), %ecx
1:  movzbl  (%ecx), %eax
    testl   %eax, %eax
    je      3f
    subl    $0x61, %eax
    cmpl    $25, %eax               // a to z?
    ja      2f
    subb    $0x20, (%ecx)
2:  incl    %ecx
    jmp     1b
3:  fldcw   (%esp)
    addl    $8, %esp
    ret
    .size   upper_in_place, . - upper_in_place

    .bss
area:
    .space  32

    .section .note.GNU-stack, "", @progbits
