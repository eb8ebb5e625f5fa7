// checked_call for 32-bit ARM under its procedure call standard, hard-float (AAPCS; see
// call_check.h and convention.h beside it):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// r0 = check, r1 = routine, r2 = first, r3 = second; the result comes back in r0.
// Each 32-bit register or stack word takes the low half of its 8-byte slot of *check, and the
// trampoline clears the high half of the slots it loads from and stores to, so that the
// checker compares like with like. A d register is 64 bits: the kept ones, d8 to d15, fill two
// slots each as the pairs s16 and s17 to s30 and s31 they are made of, the low word first.
//
// What the routine finds at its entry, so that reading anything it was not given goes wrong:
//   r0, r1                 first and second
//   r2, r3, r12            scratch[0] to [2]
//   r4 to r11              kept_loaded[0] to [7]
//   lr                     the return address
//   d0 to d7               scratch[3] to [10], one slot each
//   d8 to d15              kept_loaded[8] to [23], as s16 to s31
//   d16 to d31             scratch[11] to [26], only where the build targets NEON (below)
//   NZCV, Q and GE         from scratch[27]
//   [sp] to [sp, #31]      stack_loaded[0] to [7]
// Debian's armhf assumes VFPv3-D16, which has d0 to d15 only, and a processor without d16 to
// d31 faults on an instruction that names them. A NEON build may use them, and there they
// are filled too.
//
// The trampoline is ARM (A32) code; the checker calling it is most likely Thumb code, so it is
// typed as a function, for the linker to make the call switch the instruction set. It calls the
// routine with blx, which switches to what the routine's address says (Thumb when its low bit is
// set), and returns with pop {..., pc}, which switches back to the caller's.

#include "trampoline.h"

// r4 to r11, then d8 to d15 as s16 to s31.
#define KEPT_SLOTS 24
#define SCRATCH_D0 3
#define SCRATCH_D16 11
#define SCRATCH_FLAGS 27

// The frame, from the stack pointer at the call: the caller's stack words the routine must not
// write, then the kept registers' values as 32-bit words, in their order (r4 to r11 for ldm and
// stm, d8 to d15 for vldm and vstm). With the 100 bytes pushed above it and a word to spare, the
// stack pointer stays a multiple of 8, as the convention has it at a call.
#define WATCHED 0
#define KEPT_WORDS (4 * CALL_CHECK_STACK_WORDS)
#define KEPT_D8_WORDS (KEPT_WORDS + 4 * 8)
#define FRAME (KEPT_WORDS + 4 * KEPT_SLOTS + 4)
#define PUSHED 100

// Where the checker keeps the call under way (kept, below).
#define KEPT_CHECK 0
#define KEPT_SP 4
#define KEPT_FPSCR 8

// \reg = the address of `kept`. The program may be loaded at any address, so it is reached
// relative to the pc, which an ARM instruction reads as its own address + 8.
.macro ADDRESS_OF_KEPT reg
    movw    \reg, #:lower16:(kept - (.Lpc\@ + 8))
    movt    \reg, #:upper16:(kept - (.Lpc\@ + 8))
.Lpc\@:
    add     \reg, pc, \reg
.endm

    .syntax unified
    .arm
    // The call frame information is for debuggers (gdb's bt); the runtime unwinder of this
    // processor reads its own tables, which a function that throws nothing does not need.
    .cfi_sections .debug_frame

    begin_function checked_call
    // Keep the caller's callee-saved registers and the return address on the stack, the first
    // of each list lowest.
    push    {r4-r11, lr}
    .cfi_def_cfa_offset 36
offset = -36
    .irp    reg, r4, r5, r6, r7, r8, r9, r10, r11, lr
    .cfi_offset \reg, offset
offset = offset + 4
    .endr
    vpush   {d8-d15}
    .cfi_def_cfa_offset PUSHED
offset = -PUSHED
    .irp    reg, d8, d9, d10, d11, d12, d13, d14, d15
    .cfi_offset \reg, offset
offset = offset + 8
    .endr
    sub     sp, sp, #FRAME
    .cfi_def_cfa_offset PUSHED + FRAME
    // r4 = check, r5 = routine, r6 = first, r7 = second, while the frame is made.
    mov     r4, r0
    mov     r5, r1
    mov     r6, r2
    mov     r7, r3
    // Keep the check and the stack pointer where the routine cannot move them away: a routine
    // that leaves sp elsewhere would otherwise take them with it. And the caller's FPSCR, to
    // check the routine's against and to put back after it.
    ADDRESS_OF_KEPT r8
    str     r4, [r8, #KEPT_CHECK]
    str     sp, [r8, #KEPT_SP]
    vmrs    r9, fpscr
    str     r9, [r8, #KEPT_FPSCR]
    mov     r10, #0
    str     r9, [r4, #CONTROL_BEFORE(0)]
    str     r10, [r4, #HIGH_HALF(CONTROL_BEFORE(0))]

    // The caller's stack words, and the kept registers' values in a row on the frame.
    add     r0, r4, #CALL_CHECK_STACK_LOADED
    add     r1, sp, #WATCHED
    mov     r2, #CALL_CHECK_STACK_WORDS
    bl      slots_to_words
    add     r0, r4, #CALL_CHECK_KEPT_LOADED
    add     r1, sp, #KEPT_WORDS
    mov     r2, #KEPT_SLOTS
    bl      slots_to_words

    // The routine is called through lr itself (blx reads it before it writes the return
    // address), so that no other register holds its address; r12 holds the check.
    mov     lr, r5
    mov     r12, r4
    // The two arguments.
    mov     r0, r6
    mov     r1, r7
    // The d registers it may change.
    add     r2, r12, #SCRATCH(SCRATCH_D0)
    vldm    r2, {d0-d7}
#if defined(__ARM_NEON)
    add     r2, r12, #SCRATCH(SCRATCH_D16)
    vldm    r2, {d16-d31}
#endif
    // The callee-saved registers.
    add     r2, sp, #KEPT_D8_WORDS
    vldm    r2, {d8-d15}
    add     r2, sp, #KEPT_WORDS
    ldm     r2, {r4-r11}
    // The condition flags, the saturation flag and the SIMD greater-or-equal flags.
    ldr     r2, [r12, #SCRATCH(SCRATCH_FLAGS)]
    msr     APSR_nzcvqg, r2
    // The other core registers, r12 (the check) last.
    ldr     r2, [r12, #SCRATCH(0)]
    ldr     r3, [r12, #SCRATCH(1)]
    ldr     r12, [r12, #SCRATCH(2)]
    blx     lr

    // The stack pointer as the routine left it, then our own one back, and how far the
    // routine moved it (r2).
    mov     r2, sp
    ADDRESS_OF_KEPT r3
    ldr     r1, [r3, #KEPT_SP]
    mov     sp, r1
    sub     r2, r2, r1
    // The callee-saved registers as the routine left them, in a row on the frame; then r4 =
    // check and r5 = the routine's result.
    add     r1, sp, #KEPT_WORDS
    stm     r1, {r4-r11}
    add     r1, sp, #KEPT_D8_WORDS
    vstm    r1, {d8-d15}
    ldr     r4, [r3, #KEPT_CHECK]
    mov     r5, r0
    str     r2, [r4, #CALL_CHECK_STACK_MOVED]
    asr     r2, r2, #31
    str     r2, [r4, #HIGH_HALF(CALL_CHECK_STACK_MOVED)]
    // FPSCR as the routine left it, then the caller's back.
    vmrs    r1, fpscr
    mov     r2, #0
    str     r1, [r4, #CONTROL_AFTER(0)]
    str     r2, [r4, #HIGH_HALF(CONTROL_AFTER(0))]
    ldr     r1, [r3, #KEPT_FPSCR]
    vmsr    fpscr, r1
    // The kept registers and the caller's stack words as the routine left them.
    add     r0, sp, #KEPT_WORDS
    add     r1, r4, #CALL_CHECK_KEPT_FOUND
    mov     r2, #KEPT_SLOTS
    bl      words_to_slots
    add     r0, sp, #WATCHED
    add     r1, r4, #CALL_CHECK_STACK_FOUND
    mov     r2, #CALL_CHECK_STACK_WORDS
    bl      words_to_slots

    // The caller's registers back, and the routine's result.
    mov     r0, r5
    add     sp, sp, #FRAME
    .cfi_def_cfa_offset PUSHED
    vpop    {d8-d15}
    .cfi_def_cfa_offset 36
    pop     {r4-r11, pc}
    end_function checked_call

// Copies the low halves of r2 slots from r0 into as many words from r1, and clears the
// slots' high halves. Changes r0 to r3 and r12.
    begin_local_function slots_to_words
    mov     r12, #0
1:  ldr     r3, [r0]                // the slot's low half
    str     r12, [r0, #4]           // its high half cleared
    add     r0, r0, #8
    str     r3, [r1], #4            // the word, and on to the next
    subs    r2, r2, #1
    bne     1b
    bx      lr
    end_function slots_to_words

// Copies r2 words from r0 into the low halves of as many slots from r1, with their high halves
// clear. Changes r0 to r3 and r12.
    begin_local_function words_to_slots
    mov     r12, #0
1:  ldr     r3, [r0], #4            // the word, and on to the next
    str     r3, [r1]                // the slot's low half
    str     r12, [r1, #4]           // its high half clear
    add     r1, r1, #8
    subs    r2, r2, #1
    bne     1b
    bx      lr
    end_function words_to_slots

// The call under way and the caller's FPSCR.
    begin_kept_area
kept:
    .space  12
    end_kept_area
