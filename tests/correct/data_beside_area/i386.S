// Correct routines that keep data of their own right beside upper_to_scratch's area, as bare
// labels with no size: count_length notes the last length in the word right before the area,
// upper_to_scratch counts its calls in the word right behind it. The bytes are theirs to write.
// The program is linked at a fixed address, so the data is named by its absolute address.

    .text
// int32_t count_length(const char* text): edx = text, eax = index and the result.
    .globl  count_length
    .p2align 4
count_length:
    movl    4(%esp), %edx           // text
    xorl    %eax, %eax              // index = 0
1:  cmpb    $0, (%edx,%eax)         // the terminator?
    je      2f
    incl    %eax                    // next byte
    jmp     1b
2:  movl    %eax, last_length       // last_length = the length
    ret

// char* upper_to_scratch(const char* source): edx = source, eax = upper_scratch and the
// result, ecx = index, bl = the byte (ebx is kept: saved on the stack).
    .globl  upper_to_scratch
    .p2align 4
upper_to_scratch:
    incl    calls                   // one more call
    pushl   %ebx
    movl    8(%esp), %edx           // source
    movl    $upper_scratch, %eax    // the area to write, and the result
    xorl    %ecx, %ecx              // index = 0
1:  movzbl  (%edx,%ecx), %ebx       // byte = source[index]
    testb   %bl, %bl                // the terminator?
    je      3f
    cmpb    $0x61, %bl              // below 'a' (unsigned)?
    jb      2f
    cmpb    $0x7A, %bl              // above 'z' (unsigned)?
    ja      2f
    subb    $0x20, %bl              // a lowercase letter becomes its uppercase one
2:  movb    %bl, (%eax,%ecx)        // upper_scratch[index] = byte
    incl    %ecx                    // next byte
    jmp     1b
3:  movb    $0, (%eax,%ecx)         // the terminator
    popl    %ebx
    ret

    .data
    .p2align 6
last_length:
    .space  4
upper_scratch:
    .space  32
calls:
    .long   0

    .section .note.GNU-stack, "", @progbits
