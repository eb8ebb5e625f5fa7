// The four text routines for x86-64 under the Windows calling convention, as mingw-w64 builds
// them: arguments arrive in rcx and rdx, a result goes back in rax. Each routine is one loop
// over a byte index that starts at 0, and uses only rax, rcx, rdx and r8, which the convention
// lets it change without saving them (unlike System V, it asks that rsi and rdi be kept). Each
// loop tests its byte at its foot, so that a pass takes one branch back, and starts on a 16-byte
// boundary, where it is fetched fastest. GCC gives the C++ versions loops of that shape but not
// these instructions: it tests the first byte before its loop, and checks a to z with one
// subtraction and one comparison where these loops spell out both bounds.

    .text

// int32_t count_length(const char* text): rcx = text, rax = index and then the result.
    .globl  count_length
    .p2align 4
count_length:
    .cfi_startproc
    xorl    %eax, %eax              // index = 0
    jmp     2f                      // the test stands at the foot of the loop
    .p2align 4
1:  incq    %rax                    // count the byte, go to the next
2:  cmpb    $0, (%rcx,%rax)         // text[index] is not the terminator?
    jne     1b                      // then count it
    ret                             // the index is the length
    .cfi_endproc

// void copy_into(char* destination, const char* source): rcx = destination, rdx = source,
// rax = index, r8b = the byte.
    .globl  copy_into
    .p2align 4
copy_into:
    .cfi_startproc
    xorl    %eax, %eax              // index = 0
    jmp     2f                      // the test stands at the foot of the loop
    .p2align 4
1:  movb    %r8b, (%rcx,%rax)       // destination[index] = byte
    incq    %rax                    // next byte
2:  movzbl  (%rdx,%rax), %r8d       // byte = source[index]
    testb   %r8b, %r8b              // not the terminator?
    jne     1b                      // then copy it
    movb    $0, (%rcx,%rax)         // the terminator, at index = length
    ret
    .cfi_endproc

// char* upper_to_scratch(const char* source): rcx = source, rax = upper_scratch and the result,
// rdx = index, r8b = the byte.
    .globl  upper_to_scratch
    .p2align 4
upper_to_scratch:
    .cfi_startproc
    leaq    upper_scratch(%rip), %rax   // the area to write, and the result
    xorl    %edx, %edx              // index = 0
    jmp     3f                      // the test stands at the foot of the loop
    .p2align 4
1:  cmpb    $0x61, %r8b             // below 'a' (unsigned)?
    jb      2f                      // then it stays as it is
    cmpb    $0x7A, %r8b             // above 'z' (unsigned)?
    ja      2f                      // then it stays as it is
    subb    $0x20, %r8b             // a lowercase letter becomes its uppercase one
2:  movb    %r8b, (%rax,%rdx)       // upper_scratch[index] = byte
    incq    %rdx                    // next byte
3:  movzbl  (%rcx,%rdx), %r8d       // byte = source[index]
    testb   %r8b, %r8b              // not the terminator?
    jne     1b                      // then map it and store it
    movb    $0, (%rax,%rdx)         // the terminator, at index = length
    ret
    .cfi_endproc

// void upper_in_place(char* text): rcx = text, rax = index, r8b = the byte.
    .globl  upper_in_place
    .p2align 4
upper_in_place:
    .cfi_startproc
    xorl    %eax, %eax              // index = 0
    jmp     3f                      // the test stands at the foot of the loop
    .p2align 4
1:  cmpb    $0x61, %r8b             // below 'a' (unsigned)?
    jb      2f                      // then it is not written
    cmpb    $0x7A, %r8b             // above 'z' (unsigned)?
    ja      2f                      // then it is not written
    subb    $0x20, %r8b             // a lowercase letter becomes its uppercase one
    movb    %r8b, (%rcx,%rax)       // text[index] = byte
2:  incq    %rax                    // next byte
3:  movzbl  (%rcx,%rax), %r8d       // byte = text[index]
    testb   %r8b, %r8b              // not the terminator?
    jne     1b                      // then look at it
    ret                             // the terminator and what lies behind it stay untouched
    .cfi_endproc

// The 32-byte area that upper_to_scratch writes and hands back: zero when the program starts,
// and known to this file only.
    .bss
    .p2align 4
upper_scratch:
    .space  32
