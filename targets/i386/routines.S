// The four text routines for 32-bit x86 under the i386 System V calling convention (cdecl, as
// on Linux): arguments arrive on the stack, the first at 4(%esp) above the return address, and
// a result goes back in eax. A routine may change eax, ecx and edx; it keeps ebx, esi, edi and
// ebp, and returns with the direction flag clear. Each routine is one loop over a byte index
// that starts at 0, tests its byte at its foot, so that a pass takes one branch back, and
// starts on a 16-byte boundary, where it is fetched fastest.
//
// Each entry begins with endbr32, the mark that an indirect call may land there when the
// processor tracks indirect branches (CET); elsewhere it does nothing.

    .text

// int32_t count_length(const char* text): edx = text, eax = index and then the result.
    .globl  count_length
    .type   count_length, @function
    .p2align 4
count_length:
    .cfi_startproc
    endbr32
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
    jmp     2f                      // the test stands at the foot of the loop
    .p2align 4
1:  incl    %eax                    // count the byte, go to the next
2:  cmpb    $0, (%edx,%eax)         // text[index] is not the terminator?
    jne     1b                      // then count it
    ret                             // the index is the length
    .cfi_endproc
    .size   count_length, . - count_length

// void copy_into(char* destination, const char* source): ecx = destination, edx = source,
// eax = index, bl = the byte. Four values need one register more than the three a routine may
// change, so ebx is kept on the stack meanwhile.
    .globl  copy_into
    .type   copy_into, @function
    .p2align 4
copy_into:
    .cfi_startproc
    endbr32
    pushl   %ebx
    .cfi_adjust_cfa_offset 4
    .cfi_rel_offset %ebx, 0
    movl    8(%esp), %ecx           // destination
    movl    12(%esp), %edx          // source
    xorl    %eax, %eax              // index = 0
    jmp     2f                      // the test stands at the foot of the loop
    .p2align 4
1:  movb    %bl, (%ecx,%eax)        // destination[index] = byte
    incl    %eax                    // next byte
2:  movzbl  (%edx,%eax), %ebx       // byte = source[index]
    testb   %bl, %bl                // not the terminator?
    jne     1b                      // then copy it
    movb    $0, (%ecx,%eax)         // the terminator, at index = length
    popl    %ebx
    .cfi_adjust_cfa_offset -4
    .cfi_restore %ebx
    ret
    .cfi_endproc
    .size   copy_into, . - copy_into

// char* upper_to_scratch(const char* source): edx = source, eax = upper_scratch and the result,
// ecx = index, bl = the byte (ebx kept on the stack meanwhile, as in copy_into).
    .globl  upper_to_scratch
    .type   upper_to_scratch, @function
    .p2align 4
upper_to_scratch:
    .cfi_startproc
    endbr32
    pushl   %ebx
    .cfi_adjust_cfa_offset 4
    .cfi_rel_offset %ebx, 0
    movl    8(%esp), %edx           // source
    call    address_after_call      // eax = the address of the label below
0:  leal    upper_scratch - 0b(%eax), %eax  // the area to write, and the result
    xorl    %ecx, %ecx              // index = 0
    jmp     3f                      // the test stands at the foot of the loop
    .p2align 4
1:  cmpb    $0x61, %bl              // below 'a' (unsigned)?
    jb      2f                      // then it stays as it is
    cmpb    $0x7A, %bl              // above 'z' (unsigned)?
    ja      2f                      // then it stays as it is
    subb    $0x20, %bl              // a lowercase letter becomes its uppercase one
2:  movb    %bl, (%eax,%ecx)        // upper_scratch[index] = byte
    incl    %ecx                    // next byte
3:  movzbl  (%edx,%ecx), %ebx       // byte = source[index]
    testb   %bl, %bl                // not the terminator?
    jne     1b                      // then map it and store it
    movb    $0, (%eax,%ecx)         // the terminator, at index = length
    popl    %ebx
    .cfi_adjust_cfa_offset -4
    .cfi_restore %ebx
    ret
    .cfi_endproc
    .size   upper_to_scratch, . - upper_to_scratch

// void upper_in_place(char* text): edx = text, eax = index, cl = the byte.
    .globl  upper_in_place
    .type   upper_in_place, @function
    .p2align 4
upper_in_place:
    .cfi_startproc
    endbr32
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
    jmp     3f                      // the test stands at the foot of the loop
    .p2align 4
1:  cmpb    $0x61, %cl              // below 'a' (unsigned)?
    jb      2f                      // then it is not written
    cmpb    $0x7A, %cl              // above 'z' (unsigned)?
    ja      2f                      // then it is not written
    subb    $0x20, %cl              // a lowercase letter becomes its uppercase one
    movb    %cl, (%edx,%eax)        // text[index] = byte
2:  incl    %eax                    // next byte
3:  movzbl  (%edx,%eax), %ecx       // byte = text[index]
    testb   %cl, %cl                // not the terminator?
    jne     1b                      // then look at it
    ret                             // the terminator and what lies behind it stay untouched
    .cfi_endproc
    .size   upper_in_place, . - upper_in_place

// 32-bit x86 cannot address memory relative to the instruction pointer, and a program may be
// loaded at any address (PIE): the one way to learn where the code runs is a call, whose
// return address this hands back in eax. A call and its ret, rather than a call popped, keep
// the processor's return-address predictions (and a shadow stack) in step.
    .type   address_after_call, @function
    .p2align 4
address_after_call:
    .cfi_startproc
    movl    (%esp), %eax
    ret
    .cfi_endproc
    .size   address_after_call, . - address_after_call

// The 32-byte area that upper_to_scratch writes and hands back: zero when the program starts,
// and known to this file only.
    .bss
    .p2align 4
upper_scratch:
    .space  32
    .type   upper_scratch, @object
    .size   upper_scratch, 32

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits

// This file is fit for indirect-branch tracking and a shadow stack (IBT and SHSTK): a linker
// marks a program so only when every object in it says so.
    .section .note.gnu.property, "a"
    .p2align 2
    .long   4                       // the size of the owner's name, "GNU" and its 0
    .long   12                      // the size of the property
    .long   5                       // NT_GNU_PROPERTY_TYPE_0
    .asciz  "GNU"
    .long   0xC0000002              // GNU_PROPERTY_X86_FEATURE_1_AND
    .long   4                       // the size of its value
    .long   3                       // IBT | SHSTK
