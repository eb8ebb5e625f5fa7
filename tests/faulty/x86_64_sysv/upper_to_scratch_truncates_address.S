// Planted fault: upper_to_scratch writes its area right, but gives back its address cut to 32
// bits, which names memory the program does not have.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// char* upper_to_scratch(const char* source): rdi = source, r9 = upper_scratch, rcx = index,
// dl = the byte, eax = the result (the fault: only the low half of r9).
    .globl  SYMBOL(upper_to_scratch)
    .p2align 4
SYMBOL(upper_to_scratch):
    leaq    upper_scratch(%rip), %r9
    xorl    %ecx, %ecx              // index = 0
1:  movzbl  (%rdi,%rcx), %edx       // byte = source[index]
    testb   %dl, %dl                // the terminator?
    je      3f
    cmpb    $0x61, %dl              // below 'a' (unsigned)?
    jb      2f
    cmpb    $0x7A, %dl              // above 'z' (unsigned)?
    ja      2f
    subb    $0x20, %dl              // a lowercase letter becomes its uppercase one
2:  movb    %dl, (%r9,%rcx)         // upper_scratch[index] = byte
    incq    %rcx                    // next byte
    jmp     1b
3:  movb    $0, (%r9,%rcx)          // the terminator
    movl    %r9d, %eax              // the address, its upper half lost
    ret

    .bss
    .p2align 6
upper_scratch:
    .space  32

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
