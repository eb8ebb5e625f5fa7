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

#include "call_check_layout.h"

#define KEPT_LOADED(slot) (CALL_CHECK_KEPT_LOADED + 8 * (slot))
#define KEPT_FOUND(slot) (CALL_CHECK_KEPT_FOUND + 8 * (slot))
#define SCRATCH(slot) (CALL_CHECK_SCRATCH + 8 * (slot))
#define CONTROL_BEFORE(slot) (CALL_CHECK_CONTROL_BEFORE + 8 * (slot))
#define CONTROL_AFTER(slot) (CALL_CHECK_CONTROL_AFTER + 8 * (slot))

#define KEPT_SLOTS 21
#define KEPT_F20 9
#define SCRATCH_F0 17

// The frame, from the stack pointer at the call: the 16 bytes the routine may keep its argument
// registers in, the caller's stack words it must leave alone, then the caller's own registers
// and FCSR, and the check.
#define HOME 0
#define WATCHED 16
#define SAVED_F20 48
#define SAVED_RA 96
#define SAVED_S0 100
#define SAVED_FP 132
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

    .text
    .globl  checked_call
    .type   checked_call, @function
    .p2align 2
checked_call:
    .cfi_startproc
    // gp for this code, from its own address in t9, as o32 position-independent code sets it.
    .set    noreorder
    .cpload $t9
    .set    reorder
    // Keep the return address, the caller's callee-saved registers, its gp and its FCSR.
    addiu   $sp, $sp, -FRAME
    .cfi_def_cfa_offset FRAME
    sw      $ra, SAVED_RA($sp)
    .cfi_rel_offset $31, SAVED_RA
    sw      $s0, SAVED_S0 + 0($sp)
    sw      $s1, SAVED_S0 + 4($sp)
    sw      $s2, SAVED_S0 + 8($sp)
    sw      $s3, SAVED_S0 + 12($sp)
    sw      $s4, SAVED_S0 + 16($sp)
    sw      $s5, SAVED_S0 + 20($sp)
    sw      $s6, SAVED_S0 + 24($sp)
    sw      $s7, SAVED_S0 + 28($sp)
    sw      $fp, SAVED_FP($sp)
    sw      $gp, SAVED_GP($sp)
    sdc1    $f20, SAVED_F20 + 0($sp)
    sdc1    $f22, SAVED_F20 + 8($sp)
    sdc1    $f24, SAVED_F20 + 16($sp)
    sdc1    $f26, SAVED_F20 + 24($sp)
    sdc1    $f28, SAVED_F20 + 32($sp)
    sdc1    $f30, SAVED_F20 + 40($sp)
    .cfi_rel_offset $16, SAVED_S0 + 0
    .cfi_rel_offset $17, SAVED_S0 + 4
    .cfi_rel_offset $18, SAVED_S0 + 8
    .cfi_rel_offset $19, SAVED_S0 + 12
    .cfi_rel_offset $20, SAVED_S0 + 16
    .cfi_rel_offset $21, SAVED_S0 + 20
    .cfi_rel_offset $22, SAVED_S0 + 24
    .cfi_rel_offset $23, SAVED_S0 + 28
    .cfi_rel_offset $30, SAVED_FP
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
    sw      $zero, CONTROL_BEFORE(0) + 4($a0)

    // The check to t0, loaded last; the routine to t9; the two arguments.
    move    $t0, $a0
    move    $t9, $a1
    move    $a0, $a2
    move    $a1, $a3
    // The callee-saved registers.
    lw      $s0, KEPT_LOADED(0)($t0)
    lw      $s1, KEPT_LOADED(1)($t0)
    lw      $s2, KEPT_LOADED(2)($t0)
    lw      $s3, KEPT_LOADED(3)($t0)
    lw      $s4, KEPT_LOADED(4)($t0)
    lw      $s5, KEPT_LOADED(5)($t0)
    lw      $s6, KEPT_LOADED(6)($t0)
    lw      $s7, KEPT_LOADED(7)($t0)
    lw      $fp, KEPT_LOADED(8)($t0)
    load_double $f20, KEPT_LOADED(KEPT_F20 + 0), $t0
    load_double $f22, KEPT_LOADED(KEPT_F20 + 2), $t0
    load_double $f24, KEPT_LOADED(KEPT_F20 + 4), $t0
    load_double $f26, KEPT_LOADED(KEPT_F20 + 6), $t0
    load_double $f28, KEPT_LOADED(KEPT_F20 + 8), $t0
    load_double $f30, KEPT_LOADED(KEPT_F20 + 10), $t0
    // The floating-point registers it may change.
    load_double $f0, SCRATCH(SCRATCH_F0 + 0), $t0
    load_double $f2, SCRATCH(SCRATCH_F0 + 2), $t0
    load_double $f4, SCRATCH(SCRATCH_F0 + 4), $t0
    load_double $f6, SCRATCH(SCRATCH_F0 + 6), $t0
    load_double $f8, SCRATCH(SCRATCH_F0 + 8), $t0
    load_double $f10, SCRATCH(SCRATCH_F0 + 10), $t0
    load_double $f12, SCRATCH(SCRATCH_F0 + 12), $t0
    load_double $f14, SCRATCH(SCRATCH_F0 + 14), $t0
    load_double $f16, SCRATCH(SCRATCH_F0 + 16), $t0
    load_double $f18, SCRATCH(SCRATCH_F0 + 18), $t0
    // The multiply unit's hi and lo.
    lw      $t1, SCRATCH(15)($t0)
    mthi    $t1
    lw      $t1, SCRATCH(16)($t0)
    mtlo    $t1
    // The other general registers, t0 (the check) last.
    .set    noat
    lw      $at, SCRATCH(0)($t0)
    .set    at
    lw      $v0, SCRATCH(1)($t0)
    lw      $v1, SCRATCH(2)($t0)
    lw      $a2, SCRATCH(3)($t0)
    lw      $a3, SCRATCH(4)($t0)
    lw      $t1, SCRATCH(6)($t0)
    lw      $t2, SCRATCH(7)($t0)
    lw      $t3, SCRATCH(8)($t0)
    lw      $t4, SCRATCH(9)($t0)
    lw      $t5, SCRATCH(10)($t0)
    lw      $t6, SCRATCH(11)($t0)
    lw      $t7, SCRATCH(12)($t0)
    lw      $t8, SCRATCH(13)($t0)
    lw      $gp, SCRATCH(14)($t0)
    lw      $t0, SCRATCH(5)($t0)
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
    sw      $t0, CALL_CHECK_STACK_MOVED + 4($t2)
    // What the routine left: registers, control state, the caller's stack words.
    sw      $s0, KEPT_FOUND(0)($t2)
    sw      $s1, KEPT_FOUND(1)($t2)
    sw      $s2, KEPT_FOUND(2)($t2)
    sw      $s3, KEPT_FOUND(3)($t2)
    sw      $s4, KEPT_FOUND(4)($t2)
    sw      $s5, KEPT_FOUND(5)($t2)
    sw      $s6, KEPT_FOUND(6)($t2)
    sw      $s7, KEPT_FOUND(7)($t2)
    sw      $fp, KEPT_FOUND(8)($t2)
    store_double $f20, KEPT_FOUND(KEPT_F20 + 0), $t2
    store_double $f22, KEPT_FOUND(KEPT_F20 + 2), $t2
    store_double $f24, KEPT_FOUND(KEPT_F20 + 4), $t2
    store_double $f26, KEPT_FOUND(KEPT_F20 + 6), $t2
    store_double $f28, KEPT_FOUND(KEPT_F20 + 8), $t2
    store_double $f30, KEPT_FOUND(KEPT_F20 + 10), $t2
    clear_high_halves KEPT_FOUND(0), KEPT_SLOTS, $t2
    cfc1    $t0, $31
    sw      $t0, CONTROL_AFTER(0)($t2)
    sw      $zero, CONTROL_AFTER(0) + 4($t2)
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
    ldc1    $f20, SAVED_F20 + 0($sp)
    ldc1    $f22, SAVED_F20 + 8($sp)
    ldc1    $f24, SAVED_F20 + 16($sp)
    ldc1    $f26, SAVED_F20 + 24($sp)
    ldc1    $f28, SAVED_F20 + 32($sp)
    ldc1    $f30, SAVED_F20 + 40($sp)
    lw      $s0, SAVED_S0 + 0($sp)
    lw      $s1, SAVED_S0 + 4($sp)
    lw      $s2, SAVED_S0 + 8($sp)
    lw      $s3, SAVED_S0 + 12($sp)
    lw      $s4, SAVED_S0 + 16($sp)
    lw      $s5, SAVED_S0 + 20($sp)
    lw      $s6, SAVED_S0 + 24($sp)
    lw      $s7, SAVED_S0 + 28($sp)
    lw      $fp, SAVED_FP($sp)
    lw      $gp, SAVED_GP($sp)
    lw      $ra, SAVED_RA($sp)
    addiu   $sp, $sp, FRAME
    jr      $ra
    .cfi_endproc
    .size   checked_call, . - checked_call

// The stack pointer of the call under way; one call at a time, as the checker makes them.
    .bss
    .p2align 2
    // 16 bytes on either side keep other objects' data, which the checker watches beside
    // upper_scratch, clear of what a call writes here.
    .space  16
kept_sp:
    .space  4
    .space  16

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits
