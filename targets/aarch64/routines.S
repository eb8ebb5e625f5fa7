// The four text routines for AArch64 under its procedure call standard (Linux, Apple silicon):
// arguments arrive in x0 and x1, a result goes back in x0. Each routine is one loop over a byte
// index that starts at 0, and uses only x0 to x3, which the convention lets it change without
// saving them.

// Mach-O names C symbols with a leading underscore and spells the two halves of an address
// (its 4 KiB page, then the offset in that page) its own way; ELF does neither.
#if defined(__APPLE__)
#define SYMBOL(name) _##name
#define PAGE(name) name@PAGE
#define PAGE_OFFSET(name) name@PAGEOFF
#else
#define SYMBOL(name) name
#define PAGE(name) name
#define PAGE_OFFSET(name) :lo12:name
#endif

// Under branch target identification an indirect call must land on `bti c` (a no-op elsewhere),
// spelt as its hint so that assemblers that do not know it take it too. The note at the end of
// the file says that the file is ready for it, and, in a build that signs return addresses (as
// -mbranch-protection does), for that too: these routines call nothing, so need not sign.
#define BTI_C hint #34
#if defined(__ARM_FEATURE_PAC_DEFAULT)
#define FEATURE_1_AND 3                 // BTI | PAC
#else
#define FEATURE_1_AND 1                 // BTI
#endif

// ELF records the kind and size of each symbol, for debuggers and tools like objdump.
#if defined(__ELF__)
#define FUNCTION_TYPE(name) .type name, %function
#define FUNCTION_SIZE(name) .size name, . - name
#else
#define FUNCTION_TYPE(name)
#define FUNCTION_SIZE(name)
#endif

    .text

// int32_t count_length(const char* text): x0 = text and then the result, x1 = index,
// w2 = the byte.
    .globl  SYMBOL(count_length)
    FUNCTION_TYPE(count_length)
    .p2align 2
SYMBOL(count_length):
    .cfi_startproc
    BTI_C
    mov     x1, #0                  // index = 0
1:  ldrb    w2, [x0, x1]            // byte = text[index]
    cbz     w2, 2f                  // the terminator: the index is the length
    add     x1, x1, #1              // next byte
    b       1b
2:  mov     w0, w1                  // the length is the result
    ret
    .cfi_endproc
    FUNCTION_SIZE(count_length)

// void copy_into(char* destination, const char* source): x0 = destination, x1 = source,
// x2 = index, w3 = the byte.
    .globl  SYMBOL(copy_into)
    FUNCTION_TYPE(copy_into)
    .p2align 2
SYMBOL(copy_into):
    .cfi_startproc
    BTI_C
    mov     x2, #0                  // index = 0
1:  ldrb    w3, [x1, x2]            // byte = source[index]
    cbz     w3, 2f                  // the terminator: the text is copied
    strb    w3, [x0, x2]            // destination[index] = byte
    add     x2, x2, #1              // next byte
    b       1b
2:  strb    wzr, [x0, x2]           // the terminator, at index = length
    ret
    .cfi_endproc
    FUNCTION_SIZE(copy_into)

// char* upper_to_scratch(const char* source): x0 = source and then the result,
// x1 = upper_scratch, x2 = index, w3 = the byte.
    .globl  SYMBOL(upper_to_scratch)
    FUNCTION_TYPE(upper_to_scratch)
    .p2align 2
SYMBOL(upper_to_scratch):
    .cfi_startproc
    BTI_C
    adrp    x1, PAGE(upper_scratch)     // the area to write: its page,
    add     x1, x1, PAGE_OFFSET(upper_scratch)  // then its place in that page
    mov     x2, #0                  // index = 0
1:  ldrb    w3, [x0, x2]            // byte = source[index]
    cbz     w3, 3f                  // the terminator: the text is copied
    cmp     w3, #0x61               // below 'a' (unsigned)?
    b.lo    2f                      // then it stays as it is
    cmp     w3, #0x7A               // above 'z' (unsigned)?
    b.hi    2f                      // then it stays as it is
    sub     w3, w3, #0x20           // a lowercase letter becomes its uppercase one
2:  strb    w3, [x1, x2]            // upper_scratch[index] = byte
    add     x2, x2, #1              // next byte
    b       1b
3:  strb    wzr, [x1, x2]           // the terminator, at index = length
    mov     x0, x1                  // the area is the result
    ret
    .cfi_endproc
    FUNCTION_SIZE(upper_to_scratch)

// void upper_in_place(char* text): x0 = text, x1 = index, w2 = the byte.
    .globl  SYMBOL(upper_in_place)
    FUNCTION_TYPE(upper_in_place)
    .p2align 2
SYMBOL(upper_in_place):
    .cfi_startproc
    BTI_C
    mov     x1, #0                  // index = 0
1:  ldrb    w2, [x0, x1]            // byte = text[index]
    cbz     w2, 3f                  // the terminator: every letter is done
    cmp     w2, #0x61               // below 'a' (unsigned)?
    b.lo    2f                      // then it is not written
    cmp     w2, #0x7A               // above 'z' (unsigned)?
    b.hi    2f                      // then it is not written
    sub     w2, w2, #0x20           // a lowercase letter becomes its uppercase one
    strb    w2, [x0, x1]            // text[index] = byte
2:  add     x1, x1, #1              // next byte
    b       1b
3:  ret
    .cfi_endproc
    FUNCTION_SIZE(upper_in_place)

// The 32-byte area that upper_to_scratch writes and hands back: zero when the program starts,
// and known to this file only.
    .bss
    .p2align 4
upper_scratch:
    .space  32
#if defined(__ELF__)
    .type   upper_scratch, %object
    .size   upper_scratch, 32

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", %progbits

// The file is ready for branch target identification (BTI), and return address signing (PAC)
// in a build that signs. The linker marks a program so only when every file it links is marked
// so.
    .section .note.gnu.property, "a"
    .p2align 3
    .long   4                       // size of the name
    .long   16                      // size of the property array
    .long   5                       // NT_GNU_PROPERTY_TYPE_0
    .asciz  "GNU"
    .long   0xc0000000              // GNU_PROPERTY_AARCH64_FEATURE_1_AND
    .long   4                       // size of its value
    .long   FEATURE_1_AND
    .p2align 3
#endif
