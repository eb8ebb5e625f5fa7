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

#include "trampoline.h"

// Mach-O spells the two halves of an address (its 4 KiB page, then the offset in that page) its
// own way.
#if defined(__APPLE__)
#define PAGE(name) name@PAGE
#define PAGE_OFFSET(name) name@PAGEOFF
#else
#define PAGE(name) name
#define PAGE_OFFSET(name) :lo12:name
#endif

// Where each kept register has its slot of kept_loaded and kept_found.
#define KEPT_X(n) ((n) - 19)
#define KEPT_D(n) (11 + (n) - 8)

// Offsets from the scratch array, whose address x16 holds while the registers are loaded.
#define SCRATCH_X(n) (8 * ((n) - 2))
#define SCRATCH_V_BELOW_8(n) (8 * (24 + 2 * (n)))
#define SCRATCH_V_FROM_16(n) (8 * (40 + 2 * ((n) - 16)))
#define SCRATCH_HIGH_HALF(n) (8 * (72 + (n) - 8))
#define SCRATCH_NZCV (8 * 80)

// The frame, from the stack pointer at the call: the caller's stack words the routine must not
// write, then the caller's registers.
#define FRAME 240
#define SAVED_X29_X30 64
#define SAVED_X(n) (80 + 8 * ((n) - 19))
#define SAVED_D(n) (160 + 8 * ((n) - 8))
#define SAVED_X18 224

// Where the checker keeps the call under way (kept, below).
#define KEPT_CHECK 0
#define KEPT_SP 8
#define KEPT_FPCR 16

    begin_function SYMBOL(checked_call)
    // Where the build signs return addresses (as -mbranch-protection has it), this function signs
    // its own too, as the object's note says (trampoline.h); in the hint spelling, which
    // assemblers that do not know the instructions take and processors without them skip.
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
    .irp    n, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28
    str     x\n, [sp, #SAVED_X(\n)]
    .cfi_offset x\n, SAVED_X(\n) - FRAME
    .endr
    .irp    n, 8, 9, 10, 11, 12, 13, 14, 15
    str     d\n, [sp, #SAVED_D(\n)]
    .cfi_offset d\n, SAVED_D(\n) - FRAME
    .endr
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
word = 0
    .rept   CALL_CHECK_STACK_WORDS
    ldr     x10, [x0, #STACK_LOADED(word)]
    str     x10, [sp, #8 * word]
word = word + 1
    .endr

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
    .irp    n, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29
    ldr     x\n, [x17, #KEPT_LOADED(KEPT_X(\n))]
    .endr
    .irp    n, 8, 9, 10, 11, 12, 13, 14, 15
    ldr     d\n, [x17, #KEPT_LOADED(KEPT_D(\n))]
    ldr     x15, [x16, #SCRATCH_HIGH_HALF(\n)]
    mov     v\n\().d[1], x15
    .endr
    // The vector registers it may change.
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
    ldr     q\n, [x16, #SCRATCH_V_BELOW_8(\n)]
    .endr
    .irp    n, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
    ldr     q\n, [x16, #SCRATCH_V_FROM_16(\n)]
    .endr
    // The condition flags.
    ldr     x15, [x16, #SCRATCH_NZCV]
    and     x15, x15, #0xF0000000
    msr     nzcv, x15
    // The other general registers, x16 (the scratch array) last.
    .irp    n, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    ldr     x\n, [x16, #SCRATCH_X(\n)]
    .endr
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
    .irp    n, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29
    str     x\n, [x12, #KEPT_FOUND(KEPT_X(\n))]
    .endr
    .irp    n, 8, 9, 10, 11, 12, 13, 14, 15
    str     d\n, [x12, #KEPT_FOUND(KEPT_D(\n))]
    .endr
    mrs     x9, fpcr
    str     x9, [x12, #CONTROL_AFTER(0)]
word = 0
    .rept   CALL_CHECK_STACK_WORDS
    ldr     x14, [sp, #8 * word]
    str     x14, [x12, #STACK_FOUND(word)]
word = word + 1
    .endr

    // The caller's FPCR back, whatever the routine left in it.
    ldr     x9, [x10, #KEPT_FPCR]
    msr     fpcr, x9
    // The caller's registers and the return address back.
#if !defined(__APPLE__)
    ldr     x18, [sp, #SAVED_X18]
#endif
    .irp    n, 8, 9, 10, 11, 12, 13, 14, 15
    ldr     d\n, [sp, #SAVED_D(\n)]
    .endr
    .irp    n, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28
    ldr     x\n, [sp, #SAVED_X(\n)]
    .endr
    ldp     x29, x30, [sp, #SAVED_X29_X30]
    add     sp, sp, #FRAME
    .cfi_def_cfa_offset 0
#if defined(__ARM_FEATURE_PAC_DEFAULT)
    hint    #29                     // autiasp: check it
    .cfi_negate_ra_state
#endif
    // x0 still holds the routine's result.
    ret
    end_function SYMBOL(checked_call)

// The call under way and the caller's FPCR.
    begin_kept_area
kept:
    .space  24
    end_kept_area
