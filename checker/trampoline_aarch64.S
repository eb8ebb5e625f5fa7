// checked_call for AArch64 under its procedure call standard (see call_check.h):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// x0 = check, x1 = routine, x2 = first, x3 = second; the result comes back in x0.
// The callee-saved registers, in the order of check->loaded: x19 to x29, then d8 to d15 (the
// low halves of v8 to v15, all that the convention keeps of them).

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

// Offsets of the fields of call_check, and of d8 among the slots.
#define LOADED 0
#define FOUND 256
#define STACK_MOVED 512
#define FLAGS_AFTER 520
#define D8 88

    .text
    .globl  SYMBOL(checked_call)
#if defined(__ELF__)
    .type   SYMBOL(checked_call), %function
#endif
    .p2align 2
SYMBOL(checked_call):
    // Keep the caller's callee-saved registers and the return address on the stack.
    stp     x29, x30, [sp, #-160]!
    stp     x19, x20, [sp, #16]
    stp     x21, x22, [sp, #32]
    stp     x23, x24, [sp, #48]
    stp     x25, x26, [sp, #64]
    stp     x27, x28, [sp, #80]
    stp     d8, d9, [sp, #96]
    stp     d10, d11, [sp, #112]
    stp     d12, d13, [sp, #128]
    stp     d14, d15, [sp, #144]
    // Keep the check and the stack pointer where the routine cannot move them away: a routine
    // that leaves sp elsewhere would otherwise take both with it.
    adrp    x9, PAGE(kept_check)
    add     x9, x9, PAGE_OFFSET(kept_check)
    str     x0, [x9]
    adrp    x9, PAGE(kept_sp)
    add     x9, x9, PAGE_OFFSET(kept_sp)
    mov     x10, sp
    str     x10, [x9]
    // The routine's address and the check go to registers the routine may change anyway.
    mov     x9, x1
    mov     x10, x0
    // The two arguments.
    mov     x0, x2
    mov     x1, x3
    // Every callee-saved register takes the value given for it.
    ldp     x19, x20, [x10, #LOADED + 0*8]
    ldp     x21, x22, [x10, #LOADED + 2*8]
    ldp     x23, x24, [x10, #LOADED + 4*8]
    ldp     x25, x26, [x10, #LOADED + 6*8]
    ldp     x27, x28, [x10, #LOADED + 8*8]
    ldr     x29, [x10, #LOADED + 10*8]
    ldp     d8, d9, [x10, #LOADED + D8 + 0*8]
    ldp     d10, d11, [x10, #LOADED + D8 + 2*8]
    ldp     d12, d13, [x10, #LOADED + D8 + 4*8]
    ldp     d14, d15, [x10, #LOADED + D8 + 6*8]
    blr     x9
    // The stack pointer as the routine left it, then our own one back.
    mov     x11, sp
    adrp    x9, PAGE(kept_sp)
    add     x9, x9, PAGE_OFFSET(kept_sp)
    ldr     x12, [x9]
    mov     sp, x12
    // How far the routine moved the stack pointer.
    sub     x11, x11, x12
    // The registers as the routine left them.
    adrp    x10, PAGE(kept_check)
    add     x10, x10, PAGE_OFFSET(kept_check)
    ldr     x10, [x10]
    stp     x19, x20, [x10, #FOUND + 0*8]
    stp     x21, x22, [x10, #FOUND + 2*8]
    stp     x23, x24, [x10, #FOUND + 4*8]
    stp     x25, x26, [x10, #FOUND + 6*8]
    stp     x27, x28, [x10, #FOUND + 8*8]
    str     x29, [x10, #FOUND + 10*8]
    stp     d8, d9, [x10, #FOUND + D8 + 0*8]
    stp     d10, d11, [x10, #FOUND + D8 + 2*8]
    stp     d12, d13, [x10, #FOUND + D8 + 4*8]
    stp     d14, d15, [x10, #FOUND + D8 + 6*8]
    str     x11, [x10, #STACK_MOVED]
    // No flags register to report here.
    str     xzr, [x10, #FLAGS_AFTER]
    // The caller's registers and the return address back.
    ldp     d14, d15, [sp, #144]
    ldp     d12, d13, [sp, #128]
    ldp     d10, d11, [sp, #112]
    ldp     d8, d9, [sp, #96]
    ldp     x27, x28, [sp, #80]
    ldp     x25, x26, [sp, #64]
    ldp     x23, x24, [sp, #48]
    ldp     x21, x22, [sp, #32]
    ldp     x19, x20, [sp, #16]
    ldp     x29, x30, [sp], #160
    // x0 still holds the routine's result.
    ret
#if defined(__ELF__)
    .size   SYMBOL(checked_call), . - SYMBOL(checked_call)
#endif

// The check and the stack pointer of the call under way; one call at a time, as the checker
// makes them.
    .bss
    .p2align 3
kept_check:
    .space  8
kept_sp:
    .space  8

#if defined(__ELF__)
// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", %progbits
#endif
