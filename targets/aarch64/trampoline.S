// checked_call for AArch64 under its procedure call standard (see call_check.h and
// convention.h beside it):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// x0 = check, x1 = routine, x2 = first, x3 = second; the result comes back in x0.
//
// What the routine finds at its entry, so that reading anything it was not given goes wrong:
//   x0, x1                 first and second
//   x2 to x17              scratch[0] to [15]
//   x18                    scratch[16], but on Apple systems, which keep x18 for themselves
//   x19 to x29             kept_loaded[0] to [10]
//   x30                    the return address
//   v0 to v7               scratch[24] to [39], two slots each, the low half first
//   v8 to v15              low halves (d8 to d15) kept_loaded[11] to [18], high halves
//                          scratch[72] to [79]
//   v16 to v31             scratch[40] to [71], two slots each, the low half first
//   NZCV                   from scratch[80]
//   [sp] to [sp, #63]      stack_loaded[0] to [7]

#include "call_check_layout.h"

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

// Branch target identification, and return address signing where the build asks for it (as
// -mbranch-protection does), in their hint spelling so that assemblers that do not know them
// take them too; processors without them run them as no-ops. The note at the end of the file
// says which of the two the file is ready for.
#define BTI_C hint #34
#if defined(__ARM_FEATURE_PAC_DEFAULT)
#define FEATURE_1_AND 3                 // BTI | PAC
#else
#define FEATURE_1_AND 1                 // BTI
#endif

#define KEPT_LOADED(slot) (CALL_CHECK_KEPT_LOADED + 8 * (slot))
#define KEPT_FOUND(slot) (CALL_CHECK_KEPT_FOUND + 8 * (slot))
#define CONTROL_BEFORE(slot) (CALL_CHECK_CONTROL_BEFORE + 8 * (slot))
#define CONTROL_AFTER(slot) (CALL_CHECK_CONTROL_AFTER + 8 * (slot))

// Offsets from the scratch array (x16 below), which lies too far into call_check for ldp.
#define SCRATCH_X(n) (8 * ((n) - 2))
#define SCRATCH_V_BELOW_8(n) (8 * (24 + 2 * (n)))
#define SCRATCH_V_FROM_16(n) (8 * (40 + 2 * ((n) - 16)))
#define SCRATCH_HIGH_HALF(n) (8 * (72 + (n) - 8))
#define SCRATCH_NZCV (8 * 80)

// The frame, from the stack pointer at the call: the caller's stack words the routine must not
// write, then the caller's registers.
#define FRAME 240
#define SAVED_X29_X30 64
#define SAVED_X19 80
#define SAVED_D8 160
#define SAVED_X18 224

// Where the checker keeps the call under way (kept, below).
#define KEPT_CHECK 0
#define KEPT_SP 8
#define KEPT_FPCR 16

    .text
    .globl  SYMBOL(checked_call)
#if defined(__ELF__)
    .type   SYMBOL(checked_call), %function
#endif
    .p2align 2
SYMBOL(checked_call):
    .cfi_startproc
    BTI_C
#if defined(__ARM_FEATURE_PAC_DEFAULT)
    hint    #25                     // paciasp: sign the return address
    .cfi_negate_ra_state
#endif
    // Keep the caller's registers and the return address on the stack.
    sub     sp, sp, #FRAME
    .cfi_def_cfa_offset FRAME
    stp     x29, x30, [sp, #SAVED_X29_X30]
    .cfi_offset x29, SAVED_X29_X30 - FRAME
    .cfi_offset x30, SAVED_X29_X30 + 8 - FRAME
    stp     x19, x20, [sp, #SAVED_X19 + 0]
    .cfi_offset x19, SAVED_X19 + 0 - FRAME
    .cfi_offset x20, SAVED_X19 + 8 - FRAME
    stp     x21, x22, [sp, #SAVED_X19 + 16]
    .cfi_offset x21, SAVED_X19 + 16 - FRAME
    .cfi_offset x22, SAVED_X19 + 24 - FRAME
    stp     x23, x24, [sp, #SAVED_X19 + 32]
    .cfi_offset x23, SAVED_X19 + 32 - FRAME
    .cfi_offset x24, SAVED_X19 + 40 - FRAME
    stp     x25, x26, [sp, #SAVED_X19 + 48]
    .cfi_offset x25, SAVED_X19 + 48 - FRAME
    .cfi_offset x26, SAVED_X19 + 56 - FRAME
    stp     x27, x28, [sp, #SAVED_X19 + 64]
    .cfi_offset x27, SAVED_X19 + 64 - FRAME
    .cfi_offset x28, SAVED_X19 + 72 - FRAME
    stp     d8, d9, [sp, #SAVED_D8 + 0]
    .cfi_offset d8, SAVED_D8 + 0 - FRAME
    .cfi_offset d9, SAVED_D8 + 8 - FRAME
    stp     d10, d11, [sp, #SAVED_D8 + 16]
    .cfi_offset d10, SAVED_D8 + 16 - FRAME
    .cfi_offset d11, SAVED_D8 + 24 - FRAME
    stp     d12, d13, [sp, #SAVED_D8 + 32]
    .cfi_offset d12, SAVED_D8 + 32 - FRAME
    .cfi_offset d13, SAVED_D8 + 40 - FRAME
    stp     d14, d15, [sp, #SAVED_D8 + 48]
    .cfi_offset d14, SAVED_D8 + 48 - FRAME
    .cfi_offset d15, SAVED_D8 + 56 - FRAME
#if !defined(__APPLE__)
    str     x18, [sp, #SAVED_X18]         // Apple keeps x18 for itself
#endif
    // Keep the check and the stack pointer where the routine cannot reach them: a routine that
    // leaves sp elsewhere would otherwise take them with it.
    adrp    x9, PAGE(kept)
    add     x9, x9, PAGE_OFFSET(kept)
    str     x0, [x9, #KEPT_CHECK]
    mov     x10, sp
    str     x10, [x9, #KEPT_SP]

    // The caller's FPCR, to check the routine's against and to put back after it.
    mrs     x10, fpcr
    str     x10, [x9, #KEPT_FPCR]
    str     x10, [x0, #CONTROL_BEFORE(0)]

    // The caller's stack words.
    add     x9, x0, #CALL_CHECK_STACK_LOADED
    ldp     x10, x11, [x9, #0]
    stp     x10, x11, [sp, #0]
    ldp     x10, x11, [x9, #16]
    stp     x10, x11, [sp, #16]
    ldp     x10, x11, [x9, #32]
    stp     x10, x11, [sp, #32]
    ldp     x10, x11, [x9, #48]
    stp     x10, x11, [sp, #48]

    // The routine is called through x30 itself (blr reads it before it writes the return
    // address), so that no other register holds its address; x17 holds the check, x16 its
    // scratch array.
    mov     x30, x1
    mov     x17, x0
    add     x16, x0, #CALL_CHECK_SCRATCH
    // The two arguments.
    mov     x0, x2
    mov     x1, x3
    // The callee-saved registers; v8 to v15 take their high halves through x15.
    ldp     x19, x20, [x17, #KEPT_LOADED(0)]
    ldp     x21, x22, [x17, #KEPT_LOADED(2)]
    ldp     x23, x24, [x17, #KEPT_LOADED(4)]
    ldp     x25, x26, [x17, #KEPT_LOADED(6)]
    ldp     x27, x28, [x17, #KEPT_LOADED(8)]
    ldr     x29, [x17, #KEPT_LOADED(10)]
    ldp     d8, d9, [x17, #KEPT_LOADED(11)]
    ldp     d10, d11, [x17, #KEPT_LOADED(13)]
    ldp     d12, d13, [x17, #KEPT_LOADED(15)]
    ldp     d14, d15, [x17, #KEPT_LOADED(17)]
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(8)]
    mov     v8.d[1], x15
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(9)]
    mov     v9.d[1], x15
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(10)]
    mov     v10.d[1], x15
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(11)]
    mov     v11.d[1], x15
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(12)]
    mov     v12.d[1], x15
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(13)]
    mov     v13.d[1], x15
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(14)]
    mov     v14.d[1], x15
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(15)]
    mov     v15.d[1], x15
    // The vector registers it may change.
    ldp     q0, q1, [x16, #SCRATCH_V_BELOW_8(0)]
    ldp     q2, q3, [x16, #SCRATCH_V_BELOW_8(2)]
    ldp     q4, q5, [x16, #SCRATCH_V_BELOW_8(4)]
    ldp     q6, q7, [x16, #SCRATCH_V_BELOW_8(6)]
    ldp     q16, q17, [x16, #SCRATCH_V_FROM_16(16)]
    ldp     q18, q19, [x16, #SCRATCH_V_FROM_16(18)]
    ldp     q20, q21, [x16, #SCRATCH_V_FROM_16(20)]
    ldp     q22, q23, [x16, #SCRATCH_V_FROM_16(22)]
    ldp     q24, q25, [x16, #SCRATCH_V_FROM_16(24)]
    ldp     q26, q27, [x16, #SCRATCH_V_FROM_16(26)]
    ldp     q28, q29, [x16, #SCRATCH_V_FROM_16(28)]
    ldp     q30, q31, [x16, #SCRATCH_V_FROM_16(30)]
    // The condition flags.
    ldr     x15, [x16, #SCRATCH_NZCV]
    and     x15, x15, #0xF0000000
    msr     nzcv, x15
    // The other general registers, x16 (the scratch array) last.
    ldp     x2, x3, [x16, #SCRATCH_X(2)]
    ldp     x4, x5, [x16, #SCRATCH_X(4)]
    ldp     x6, x7, [x16, #SCRATCH_X(6)]
    ldp     x8, x9, [x16, #SCRATCH_X(8)]
    ldp     x10, x11, [x16, #SCRATCH_X(10)]
    ldp     x12, x13, [x16, #SCRATCH_X(12)]
    ldp     x14, x15, [x16, #SCRATCH_X(14)]
#if !defined(__APPLE__)
    ldr     x18, [x16, #SCRATCH_X(18)]
#endif
    ldr     x17, [x16, #SCRATCH_X(17)]
    ldr     x16, [x16, #SCRATCH_X(16)]
    blr     x30

    // The stack pointer as the routine left it, then our own one back.
    mov     x9, sp
    adrp    x10, PAGE(kept)
    add     x10, x10, PAGE_OFFSET(kept)
    ldr     x11, [x10, #KEPT_SP]
    mov     sp, x11
    // How far the routine moved the stack pointer.
    sub     x9, x9, x11
    // What the routine left: registers, control state, the caller's stack words.
    ldr     x12, [x10, #KEPT_CHECK]
    str     x9, [x12, #CALL_CHECK_STACK_MOVED]
    stp     x19, x20, [x12, #KEPT_FOUND(0)]
    stp     x21, x22, [x12, #KEPT_FOUND(2)]
    stp     x23, x24, [x12, #KEPT_FOUND(4)]
    stp     x25, x26, [x12, #KEPT_FOUND(6)]
    stp     x27, x28, [x12, #KEPT_FOUND(8)]
    str     x29, [x12, #KEPT_FOUND(10)]
    stp     d8, d9, [x12, #KEPT_FOUND(11)]
    stp     d10, d11, [x12, #KEPT_FOUND(13)]
    stp     d12, d13, [x12, #KEPT_FOUND(15)]
    stp     d14, d15, [x12, #KEPT_FOUND(17)]
    mrs     x9, fpcr
    str     x9, [x12, #CONTROL_AFTER(0)]
    add     x13, x12, #CALL_CHECK_STACK_FOUND
    ldp     x14, x15, [sp, #0]
    stp     x14, x15, [x13, #0]
    ldp     x14, x15, [sp, #16]
    stp     x14, x15, [x13, #16]
    ldp     x14, x15, [sp, #32]
    stp     x14, x15, [x13, #32]
    ldp     x14, x15, [sp, #48]
    stp     x14, x15, [x13, #48]

    // The caller's FPCR back, whatever the routine left in it.
    ldr     x9, [x10, #KEPT_FPCR]
    msr     fpcr, x9
    // The caller's registers and the return address back.
#if !defined(__APPLE__)
    ldr     x18, [sp, #SAVED_X18]
#endif
    ldp     d14, d15, [sp, #SAVED_D8 + 48]
    ldp     d12, d13, [sp, #SAVED_D8 + 32]
    ldp     d10, d11, [sp, #SAVED_D8 + 16]
    ldp     d8, d9, [sp, #SAVED_D8 + 0]
    ldp     x27, x28, [sp, #SAVED_X19 + 64]
    ldp     x25, x26, [sp, #SAVED_X19 + 48]
    ldp     x23, x24, [sp, #SAVED_X19 + 32]
    ldp     x21, x22, [sp, #SAVED_X19 + 16]
    ldp     x19, x20, [sp, #SAVED_X19 + 0]
    ldp     x29, x30, [sp, #SAVED_X29_X30]
    add     sp, sp, #FRAME
    .cfi_def_cfa_offset 0
#if defined(__ARM_FEATURE_PAC_DEFAULT)
    hint    #29                     // autiasp: check it
    .cfi_negate_ra_state
#endif
    // x0 still holds the routine's result.
    ret
    .cfi_endproc
#if defined(__ELF__)
    .size   SYMBOL(checked_call), . - SYMBOL(checked_call)
#endif

// The call under way, one at a time as the checker makes them, and the caller's FPCR.
    .bss
    .p2align 3
    // 16 bytes on either side keep other objects' data, which the checker watches beside
    // upper_scratch, clear of what a call writes here.
    .space  16
kept:
    .space  24
    .space  16

#if defined(__ELF__)
// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", %progbits

// The file is ready for branch target identification (BTI), and return address signing (PAC)
// where it signs. The linker marks a program so only when every file it links is marked so.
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
