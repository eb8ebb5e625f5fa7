// The four text routines for x86-64 under the System V calling convention (Linux, the BSDs,
// macOS on Intel): arguments arrive in rdi and rsi, a result goes back in rax. Each routine is
// one loop over a byte index that starts at 0, and uses only rax, rcx, rdx, rsi and rdi, which
// the convention lets it change without saving them. Each loop tests its byte at its foot, so
// that a pass takes one branch back, and starts on a 16-byte boundary, where it is fetched
// fastest: the same loop as the C++ compiler makes of the C++ versions.

// Mach-O names C symbols with a leading underscore; ELF does not.
#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

// ELF records the kind and size of each symbol, for debuggers and tools like objdump.
#if defined(__ELF__)
#define FUNCTION_TYPE(name) .type name, @function
#define FUNCTION_SIZE(name) .size name, . - name
#else
#define FUNCTION_TYPE(name)
#define FUNCTION_SIZE(name)
#endif

    .text

// int32_t count_length(const char* text): rdi = text, rax = index and then the result.
    .globl  SYMBOL(count_length)
    FUNCTION_TYPE(count_length)
    .p2align 4
SYMBOL(count_length):
    xorl    %eax, %eax              // index = 0
    jmp     2f                      // the test stands at the foot of the loop
    .p2align 4
1:  incq    %rax                    // count the byte, go to the next
2:  cmpb    $0, (%rdi,%rax)         // text[index] is not the terminator?
    jne     1b                      // then count it
    ret                             // the index is the length
    FUNCTION_SIZE(count_length)

// void copy_into(char* destination, const char* source): rdi = destination, rsi = source,
// rax = index, dl = the byte.
    .globl  SYMBOL(copy_into)
    FUNCTION_TYPE(copy_into)
    .p2align 4
SYMBOL(copy_into):
    xorl    %eax, %eax              // index = 0
    jmp     2f                      // the test stands at the foot of the loop
    .p2align 4
1:  movb    %dl, (%rdi,%rax)        // destination[index] = byte
    incq    %rax                    // next byte
2:  movzbl  (%rsi,%rax), %edx       // byte = source[index]
    testb   %dl, %dl                // not the terminator?
    jne     1b                      // then copy it
    movb    $0, (%rdi,%rax)         // the terminator, at index = length
    ret
    FUNCTION_SIZE(copy_into)

// char* upper_to_scratch(const char* source): rdi = source, rax = upper_scratch and the result,
// rcx = index, dl = the byte.
    .globl  SYMBOL(upper_to_scratch)
    FUNCTION_TYPE(upper_to_scratch)
    .p2align 4
SYMBOL(upper_to_scratch):
    leaq    upper_scratch(%rip), %rax   // the area to write, and the result
    xorl    %ecx, %ecx              // index = 0
    jmp     3f                      // the test stands at the foot of the loop
    .p2align 4
1:  cmpb    $0x61, %dl              // below 'a' (unsigned)?
    jb      2f                      // then it stays as it is
    cmpb    $0x7A, %dl              // above 'z' (unsigned)?
    ja      2f                      // then it stays as it is
    subb    $0x20, %dl              // a lowercase letter becomes its uppercase one
2:  movb    %dl, (%rax,%rcx)        // upper_scratch[index] = byte
    incq    %rcx                    // next byte
3:  movzbl  (%rdi,%rcx), %edx       // byte = source[index]
    testb   %dl, %dl                // not the terminator?
    jne     1b                      // then map it and store it
    movb    $0, (%rax,%rcx)         // the terminator, at index = length
    ret
    FUNCTION_SIZE(upper_to_scratch)

// void upper_in_place(char* text): rdi = text, rax = index, dl = the byte.
    .globl  SYMBOL(upper_in_place)
    FUNCTION_TYPE(upper_in_place)
    .p2align 4
SYMBOL(upper_in_place):
    xorl    %eax, %eax              // index = 0
    jmp     3f                      // the test stands at the foot of the loop
    .p2align 4
1:  cmpb    $0x61, %dl              // below 'a' (unsigned)?
    jb      2f                      // then it is not written
    cmpb    $0x7A, %dl              // above 'z' (unsigned)?
    ja      2f                      // then it is not written
    subb    $0x20, %dl              // a lowercase letter becomes its uppercase one
    movb    %dl, (%rdi,%rax)        // text[index] = byte
2:  incq    %rax                    // next byte
3:  movzbl  (%rdi,%rax), %edx       // byte = text[index]
    testb   %dl, %dl                // not the terminator?
    jne     1b                      // then look at it
    ret                             // the terminator and what lies behind it stay untouched
    FUNCTION_SIZE(upper_in_place)

// The 32-byte area that upper_to_scratch writes and hands back: zero when the program starts,
// and known to this file only.
    .bss
    .p2align 4
upper_scratch:
    .space  32
#if defined(__ELF__)
    .type   upper_scratch, @object
    .size   upper_scratch, 32

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits
#endif
