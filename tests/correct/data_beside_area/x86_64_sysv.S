// Correct routines that keep data of their own right beside upper_to_scratch's area, as bare
// labels with no size: count_length notes the last length in the word right before the area,
// upper_to_scratch counts its calls in the word right behind it. The bytes are theirs to write.

#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

    .text
// int32_t count_length(const char* text): rdi = text, rax = length and the result.
    .globl  SYMBOL(count_length)
    .p2align 4
SYMBOL(count_length):
    xorl    %eax, %eax              // length = 0
1:  cmpb    $0, (%rdi,%rax)         // the terminator?
    je      2f
    incq    %rax                    // next byte
    jmp     1b
2:  movl    %eax, last_length(%rip)
    ret

// char* upper_to_scratch(const char* source): rdi = source, rax = upper_scratch and the result,
// rcx = index, dl = the byte; calls counts them.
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
last_length:
    .space  4
upper_scratch:
    .space  32
calls:
    .quad   0

#if defined(__ELF__)
    .section .note.GNU-stack, "", @progbits
#endif
