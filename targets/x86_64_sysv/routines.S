// The four text routines for x86-64 under the System V calling convention (Linux, the BSDs,
// macOS on Intel): arguments arrive in rdi and rsi, a result goes back in rax. Each routine is
// one loop over a byte index that starts at 0, and uses only rax, rcx, rdx, rsi and rdi, which
// the convention lets it change without saving them. Each loop tests its byte at its foot, so
// that a pass takes one branch back, and starts on a 16-byte boundary, where it is fetched
// fastest. GCC gives the C++ versions loops of that shape but not these instructions: it tests
// the first byte before its loop, and checks a to z with one subtraction and one comparison
// where these loops spell out both bounds.

// Mach-O names C symbols with a leading underscore; ELF does not.
#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

// Under CET's indirect branch tracking an indirect call must land on endbr64 (a no-op
// elsewhere); the note at the end of the file says that the file is ready for it.
#if defined(__ELF__)
#define ENTRY_MARK endbr64
#else
#define ENTRY_MARK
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
    .cfi_startproc
    ENTRY_MARK
    xorl    %eax, %eax              // index = 0
    jmp     2f                      // the test stands at the foot of the loop
    .p2align 4
1:  incq    %rax                    // count the byte, go to the next
2:  cmpb    $0, (%rdi,%rax)         // text[index] is not the terminator?
    jne     1b                      // then count it
    ret                             // the index is the length
    .cfi_endproc
    FUNCTION_SIZE(count_length)

// void copy_into(char* destination, const char* source): rdi = destination, rsi = source,
// rax = index, dl = the byte.
    .globl  SYMBOL(copy_into)
    FUNCTION_TYPE(copy_into)
    .p2align 4
SYMBOL(copy_into):
    .cfi_startproc
    ENTRY_MARK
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
    .cfi_endproc
    FUNCTION_SIZE(copy_into)

// char* upper_to_scratch(const char* source): rdi = source, rax = upper_scratch and the result,
// rcx = index, dl = the byte.
    .globl  SYMBOL(upper_to_scratch)
    FUNCTION_TYPE(upper_to_scratch)
    .p2align 4
SYMBOL(upper_to_scratch):
    .cfi_startproc
    ENTRY_MARK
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
    .cfi_endproc
    FUNCTION_SIZE(upper_to_scratch)

// void upper_in_place(char* text): rdi = text, rax = index, dl = the byte.
    .globl  SYMBOL(upper_in_place)
    FUNCTION_TYPE(upper_in_place)
    .p2align 4
SYMBOL(upper_in_place):
    .cfi_startproc
    ENTRY_MARK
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
    .cfi_endproc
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

// The file is ready for CET: indirect branch tracking (IBT) and the shadow stack (SHSTK).
// The linker marks a program so only when every file it links is marked so.
    .section .note.gnu.property, "a"
    .p2align 3
    .long   4                       // size of the name
    .long   16                      // size of the property array
    .long   5                       // NT_GNU_PROPERTY_TYPE_0
    .asciz  "GNU"
    .long   0xc0000002              // GNU_PROPERTY_X86_FEATURE_1_AND
    .long   4                       // size of its value
    .long   3                       // IBT | SHSTK
    .p2align 3
#endif
