// checked_call for 32-bit MIPS under the o32 calling convention (see call_check.h and
// convention.h beside it):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// a0 = check, a1 = routine, a2 = first, a3 = second; the result comes back in v0.
//
// What the routine finds at its entry, so that reading anything it was not given goes wrong:
//   a0, a1                        first and second
//   s0 to s7, fp                  kept_loaded[0] to [8]
//   f20 to f31                    kept_loaded[9] to [20]
//   at, v0, v1, a2, a3            scratch[0] to [4]
//   t0 to t8                      scratch[5] to [13]
//   gp                            scratch[14]: o32 position-independent code sets its own
//   hi, lo                        scratch[15], [16]
//   f0 to f19                     scratch[17] to [36]
//   16($sp) to 47($sp)            stack_loaded[0] to [7], above the routine's own 16 bytes
// t9 holds the routine's address and ra the return address, as the convention has them; k0 and
// k1 belong to the kernel. Each 32-bit register or stack word takes the low half of its slot,
// whose high half the trampoline clears. The floating-point registers are reached as o32 code
// built for either FPU mode (FPXX) reaches them: an even register with mtc1 and mfc1, its odd
// partner, the high half of a double in the 32-bit FPU mode, with mthc1 and mfhc1.

#include "trampoline.h"

// The general registers a routine must keep, in the order of kept_loaded, and its slots of the
// floating-point ones it must keep, f20 to f31, which follow them.
#define KEPT_GENERAL $s0, $s1, $s2, $s3, $s4, $s5, $s6, $s7, $fp
#define KEPT_F(n) (9 + (n) - 20)
#define KEPT_SLOTS 21
// The slots of scratch: the general registers the routine may change and is given no argument
// in, at, v0, v1, a2, a3, t0 to t8 and gp, then hi and lo, and f0 to f19.
#define SCRATCH_T(n) (5 + (n))
#define SCRATCH_GP 14
#define SCRATCH_HI 15
#define SCRATCH_LO 16
#define SCRATCH_F(n) (17 + (n))

// The frame, from the stack pointer at the call: the 16 bytes the routine may keep its argument
// registers in, the caller's stack words it must leave alone, then the caller's own registers
// and FCSR, and the check.
#define HOME 0
#define WATCHED 16
#define SAVED_F(n) (48 + 4 * ((n) - 20))
#define SAVED_RA 96
#define SAVED_GENERAL 100
#define SAVED_GP 136
#define CALLER_FCSR 140
#define CHECK 144
#define FRAME 152

// A double register from two 32-bit slots at offset(base), the low half first; t1 carries them.
    .macro  load_double fpr, offset, base
    lw      $t1, \offset(\base)
    mtc1    $t1, \fpr
    lw      $t1, \offset + 8(\base)
    mthc1   $t1, \fpr
    .endm

// A double register into two 32-bit slots at offset(base), the low half first.
    .macro  store_double fpr, offset, base
    mfc1    $t1, \fpr
    sw      $t1, \offset(\base)
    mfhc1   $t1, \fpr
    sw      $t1, \offset + 8(\base)
    .endm

// Clears the high halves of `count` slots from offset(base) on; changes t0 and t1.
    .macro  clear_high_halves offset, count, base
    addiu   $t0, \base, \offset
    addiu   $t1, $t0, 8 * \count
1:  sw      $zero, 4($t0)
    addiu   $t0, $t0, 8
    bne     $t0, $t1, 1b
    .endm

    begin_function checked_call
    // gp for this code, from its own address in t9, as o32 position-independent code sets it.
    .set    noreorder
    .cpload $t9
    .set    reorder
    // Keep the return address, the caller's callee-saved registers, its gp and its FCSR.
    addiu   $sp, $sp, -FRAME
    .cfi_def_cfa_offset FRAME
    sw      $ra, SAVED_RA($sp)
    .cfi_rel_offset $31, SAVED_RA
offset = SAVED_GENERAL
    .irp    reg, KEPT_GENERAL
    sw      \reg, offset($sp)
    .cfi_rel_offset \reg, offset
offset = offset + 4
    .endr
    sw      $gp, SAVED_GP($sp)
    .irp    n, 20, 22, 24, 26, 28, 30
    sdc1    $f\n, SAVED_F(\n)($sp)
    .endr
    cfc1    $t0, $31
    sw      $t0, CALLER_FCSR($sp)
    // Keep the check and the stack pointer where the routine cannot move them away: a routine
    // that leaves sp elsewhere would otherwise take both with it.
    sw      $a0, CHECK($sp)
    la      $t0, kept_sp
    sw      $sp, 0($t0)

    // The caller's stack words.
    addiu   $t0, $a0, CALL_CHECK_STACK_LOADED
    addiu   $t1, $sp, WATCHED
    addiu   $t2, $sp, WATCHED + 4 * CALL_CHECK_STACK_WORDS
1:  lw      $t3, 0($t0)
    sw      $zero, 4($t0)
    sw      $t3, 0($t1)
    addiu   $t0, $t0, 8
    addiu   $t1, $t1, 4
    bne     $t1, $t2, 1b
    clear_high_halves KEPT_LOADED(0), KEPT_SLOTS, $a0
    // The control state the routine starts with: the caller's.
    cfc1    $t0, $31
    sw      $t0, CONTROL_BEFORE(0)($a0)
    sw      $zero, HIGH_HALF(CONTROL_BEFORE(0))($a0)

    // The check to t0, loaded last; the routine to t9; the two arguments.
    move    $t0, $a0
    move    $t9, $a1
    move    $a0, $a2
    move    $a1, $a3
    // The callee-saved registers.
slot = 0
    .irp    reg, KEPT_GENERAL
    lw      \reg, KEPT_LOADED(slot)($t0)
slot = slot + 1
    .endr
    .irp    n, 20, 22, 24, 26, 28, 30
    load_double $f\n, KEPT_LOADED(KEPT_F(\n)), $t0
    .endr
    // The floating-point registers it may change.
    .irp    n, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18
    load_double $f\n, SCRATCH(SCRATCH_F(\n)), $t0
    .endr
    // The multiply unit's hi and lo.
    lw      $t1, SCRATCH(SCRATCH_HI)($t0)
    mthi    $t1
    lw      $t1, SCRATCH(SCRATCH_LO)($t0)
    mtlo    $t1
    // The other general registers, t0 (the check) last; at is the assembler's own unless it is
    // told otherwise.
    .set    noat
slot = 0
    .irp    reg, $at, $v0, $v1, $a2, $a3
    lw      \reg, SCRATCH(slot)($t0)
slot = slot + 1
    .endr
    .set    at
    .irp    n, 1, 2, 3, 4, 5, 6, 7, 8
    lw      $t\n, SCRATCH(SCRATCH_T(\n))($t0)
    .endr
    lw      $gp, SCRATCH(SCRATCH_GP)($t0)
    lw      $t0, SCRATCH(SCRATCH_T(0))($t0)
    jalr    $t9

    // The stack pointer as the routine left it; gp for this code again, from the address that
    // bal leaves in ra; then our own stack pointer back, and the check.
    move    $t0, $sp
    bal     2f
2:  .set    noreorder
    .cpload $ra
    .set    reorder
    la      $t2, kept_sp
    lw      $sp, 0($t2)
    lw      $t2, CHECK($sp)
    // How far the routine moved the stack pointer.
    subu    $t0, $t0, $sp
    sw      $t0, CALL_CHECK_STACK_MOVED($t2)
    sra     $t0, $t0, 31
    sw      $t0, HIGH_HALF(CALL_CHECK_STACK_MOVED)($t2)
    // What the routine left: registers, control state, the caller's stack words.
slot = 0
    .irp    reg, KEPT_GENERAL
    sw      \reg, KEPT_FOUND(slot)($t2)
slot = slot + 1
    .endr
    .irp    n, 20, 22, 24, 26, 28, 30
    store_double $f\n, KEPT_FOUND(KEPT_F(\n)), $t2
    .endr
    clear_high_halves KEPT_FOUND(0), KEPT_SLOTS, $t2
    cfc1    $t0, $31
    sw      $t0, CONTROL_AFTER(0)($t2)
    sw      $zero, HIGH_HALF(CONTROL_AFTER(0))($t2)
    addiu   $t0, $sp, WATCHED
    addiu   $t1, $t2, CALL_CHECK_STACK_FOUND
    addiu   $t3, $sp, WATCHED + 4 * CALL_CHECK_STACK_WORDS
3:  lw      $t4, 0($t0)
    sw      $t4, 0($t1)
    sw      $zero, 4($t1)
    addiu   $t0, $t0, 4
    addiu   $t1, $t1, 8
    bne     $t0, $t3, 3b

    // The caller's FCSR, registers and return address back; v0 still holds the routine's
    // result.
    lw      $t0, CALLER_FCSR($sp)
    ctc1    $t0, $31
    .irp    n, 20, 22, 24, 26, 28, 30
    ldc1    $f\n, SAVED_F(\n)($sp)
    .endr
offset = SAVED_GENERAL
    .irp    reg, KEPT_GENERAL
    lw      \reg, offset($sp)
offset = offset + 4
    .endr
    lw      $gp, SAVED_GP($sp)
    lw      $ra, SAVED_RA($sp)
    addiu   $sp, $sp, FRAME
    jr      $ra
    end_function checked_call

// The stack pointer of the call under way.
    begin_kept_area
kept_sp:
    .space  4
    end_kept_area
