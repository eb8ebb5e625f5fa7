// Planted fault: upper_to_scratch is right, but counts its calls in a word of its own right
// behind its area: a routine that keeps state the others cannot see.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// char* upper_to_scratch(const char* source): rdi = source, rax = upper_scratch and the result,
// rcx = index, dl = the byte; calls counts them (the fault).
    .globl  SYMBOL(upper_to_scratch)
    .p2align 4
SYMBOL(upper_to_scratch):
    incq    calls(%rip)
    leaq    upper_scratch(%rip), %rax
    xorl    %ecx, %ecx              // index = 0
1:  movzbl  (%rdi,%rcx), %edx       // byte = source[index]
    testb   %dl, %dl                // the terminator?
    je      3f
    cmpb    $0x61, %dl              // below 'a' (unsigned)?
    jb      2f
    cmpb    $0x7A, %dl              // above 'z' (unsigned)?
    ja      2f
    subb    $0x20, %dl              // a lowercase letter becomes its uppercase one
2:  movb    %dl, (%rax,%rcx)        // upper_scratch[index] = byte
    incq    %rcx                    // next byte
    jmp     1b
3:  movb    $0, (%rax,%rcx)         // the terminator
    ret

    .data
    .p2align 6
upper_scratch:
    .space  32
calls:
    .quad   0

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
