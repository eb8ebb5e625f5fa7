// checked_call for the Motorola 68000 family under its System V calling convention (see
// call_check.h and convention.h beside it), for a 68020 or later with a floating-point unit:
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// The four arguments lie on the stack above the return address; the result comes back in d0.
//
// What the routine finds at its entry, so that reading anything it was not given goes wrong:
//   4(%sp)                        first
//   8(%sp) to 39(%sp)             stack_loaded[0] to [7]: `second` first, in the slot of a
//                                 second argument, which a routine of two owns
//   d2 to d7, a2 to a6            kept_loaded[0] to [10]
//   fp2 to fp7                    kept_loaded[11] to [28], three slots each (see below)
//   d0, d1, a0, a1                scratch[0] to [3]
//   the condition codes (CCR)     scratch[4]: X, N, Z, V and C
//   fp0, fp1                      scratch[5] to [10], three slots each
// The processor is big-endian: each 32-bit register or stack word takes the low half of its
// 8-byte slot, the half at the higher address, and the trampoline clears the high half of the
// slots it loads from, so that the checker compares like with like. A floating-point register
// holds 80 bits, which it moves to and from memory (with fmovem, bit for bit, whatever the
// value) as 12 bytes: a 32-bit word of sign and exponent whose low 16 bits are always zero, then
// the upper and the lower 32 bits of the mantissa. They take three slots, the lower mantissa
// first. The trampoline makes each value a normal number, in the slots too: the zero bits
// cleared, an exponent neither 0 nor all ones, the mantissa's integer bit set. A routine that
// keeps the register with fmove.x rather than fmovem then gets it back bit for bit on any FPU
// (the 68040's leaves other kinds to software, which may change them).
// FPCR, the floating-point unit's rounding and exception settings, is the caller's to keep.
// A routine that gives back a pointer gives it back in a0, where a caller that knows the
// routine's type takes it from, and in d0 as well: the second control slot is what tells the
// two apart (a0 exclusive-or d0), zero for a routine that gives back no pointer.

#include "call_check_layout.h"

// For each routine of the one list that gives back a pointer (its own area): on to 3f when
// it is the one called. Changes a1. The routine is named weakly, so that a program without it
// (a graded submission that leaves it out) still links; its address is then 0, which no
// routine called has.
#define ROUTINE(name, takes, writes, gives_back, bytes, order) IF_POINTER_##gives_back(name)
#define IF_POINTER_own_area(name) .weak name ; lea name, %a1 ; cmpa.l ROUTINE_ADDRESS(%sp), %a1 ; beq.s 3f
#define IF_POINTER_length(name)
#define IF_POINTER_nothing(name)

// The low half of an 8-byte slot, where its 32-bit value lies.
#define LOW 4
#define KEPT_LOADED(slot) (CALL_CHECK_KEPT_LOADED + 8 * (slot) + LOW)
#define KEPT_FOUND(slot) (CALL_CHECK_KEPT_FOUND + 8 * (slot) + LOW)
#define SCRATCH(slot) (CALL_CHECK_SCRATCH + 8 * (slot) + LOW)

#define KEPT_SLOTS 29
#define KEPT_FP2 11
#define SCRATCH_CCR 4
#define SCRATCH_FP0 5

// The frame, from the stack pointer at the call: the routine's first argument, the watched
// words from its second argument's slot on, the caller's FPCR, and room for the 12-byte images
// of six floating-point registers.
#define ARGUMENTS 0
#define WATCHED 4
#define CALLER_FPCR 36
#define FP_IMAGES 40
#define FRAME 112
// Above the frame: the caller's fp2 to fp7 (72 bytes), its d2 to d7 and a2 to a6 (44 bytes),
// the return address, then checked_call's own arguments.
#define CHECK (FRAME + 120)
#define ROUTINE_ADDRESS (FRAME + 124)
#define FIRST (FRAME + 128)
#define SECOND (FRAME + 132)

// The images of `count` floating-point registers at FP_IMAGES(%sp), from three slots each of
// *check (a0) from `slots` on, each made a normal number in its slots first (see above).
// Changes d0, d1, a1 and a2.
    .macro  images_from_slots slots, count
    lea     \slots(%a0), %a1
    lea     FP_IMAGES(%sp), %a2
    moveq   #\count - 1, %d1
1:  move.l  16(%a1), %d0            // sign and exponent
    clr.w   %d0                     // the 16 bits below them, zero in the 12-byte format
    bset    #16, %d0                // an exponent with its lowest bit set, never zero,
    bclr    #17, %d0                // and the next one clear, never all ones (infinities, NaNs)
    move.l  %d0, 16(%a1)
    move.l  %d0, (%a2)+
    move.l  8(%a1), %d0             // the upper mantissa
    bset    #31, %d0                // with the integer bit that a normal number has
    move.l  %d0, 8(%a1)
    move.l  %d0, (%a2)+
    move.l  (%a1), (%a2)+           // the lower mantissa
    lea     24(%a1), %a1            // the next register's three slots
    dbra    %d1, 1b
    .endm

// The other way: three slots each of *check (a0) from `slots` on, from the images of `count`
// registers at FP_IMAGES(%sp). Changes d1, a1 and a2.
    .macro  slots_from_images slots, count
    lea     \slots(%a0), %a1
    lea     FP_IMAGES(%sp), %a2
    moveq   #\count - 1, %d1
1:  move.l  (%a2)+, 16(%a1)         // sign and exponent
    move.l  (%a2)+, 8(%a1)          // the upper mantissa
    move.l  (%a2)+, (%a1)           // the lower mantissa
    lea     24(%a1), %a1
    dbra    %d1, 1b
    .endm

// Clears the high halves of `count` slots of *check (a0) from `offset` on. Changes d1 and a1.
    .macro  clear_high_halves offset, count
    lea     \offset(%a0), %a1
    moveq   #\count - 1, %d1
1:  clr.l   (%a1)
    addq.l  #8, %a1
    dbra    %d1, 1b
    .endm

    .text
    .globl  checked_call
    .type   checked_call, @function
    .p2align 1
checked_call:
    .cfi_startproc
    // Keep the caller's callee-saved registers on the stack.
    movem.l %d2-%d7/%a2-%a6, -(%sp)
    .cfi_adjust_cfa_offset 44
    .cfi_rel_offset %d2, 0
    .cfi_rel_offset %d3, 4
    .cfi_rel_offset %d4, 8
    .cfi_rel_offset %d5, 12
    .cfi_rel_offset %d6, 16
    .cfi_rel_offset %d7, 20
    .cfi_rel_offset %a2, 24
    .cfi_rel_offset %a3, 28
    .cfi_rel_offset %a4, 32
    .cfi_rel_offset %a5, 36
    .cfi_rel_offset %a6, 40
    fmovem.x %fp2-%fp7, -(%sp)
    .cfi_adjust_cfa_offset 72
    lea     -FRAME(%sp), %sp
    .cfi_adjust_cfa_offset FRAME
    // The caller's FPCR, put back after the call whatever the routine leaves.
    fmove.l %fpcr, CALLER_FPCR(%sp)
    // Keep the stack pointer where the routine cannot move it away: a routine that leaves sp
    // elsewhere would otherwise take the frame with it.
    lea     kept_sp(%pc), %a0
    move.l  %sp, (%a0)
    move.l  CHECK(%sp), %a0

    // The first argument, and the watched words above it: the second argument first.
    move.l  FIRST(%sp), ARGUMENTS(%sp)
    move.l  SECOND(%sp), CALL_CHECK_STACK_LOADED + LOW(%a0)
    lea     CALL_CHECK_STACK_LOADED(%a0), %a1
    lea     WATCHED(%sp), %a2
    moveq   #CALL_CHECK_STACK_WORDS - 1, %d1
1:  clr.l   (%a1)+                  // the slot's high half
    move.l  (%a1)+, (%a2)+          // its low half, the word
    dbra    %d1, 1b
    clear_high_halves CALL_CHECK_KEPT_LOADED, KEPT_SLOTS
    // The control state the routine starts with: the caller's.
    fmove.l %fpcr, CALL_CHECK_CONTROL_BEFORE + LOW(%a0)
    clr.l   CALL_CHECK_CONTROL_BEFORE(%a0)
    clr.l   CALL_CHECK_CONTROL_BEFORE + 8(%a0)
    clr.l   CALL_CHECK_CONTROL_BEFORE + 8 + LOW(%a0)

    // The floating-point registers: those it may change, then those it must keep.
    images_from_slots SCRATCH(SCRATCH_FP0), 2
    fmovem.x FP_IMAGES(%sp), %fp0-%fp1
    images_from_slots KEPT_LOADED(KEPT_FP2), 6
    fmovem.x FP_IMAGES(%sp), %fp2-%fp7
    // The kept general registers hold their values, the others random ones; a0, which holds
    // the check, last, and after the condition codes, since a move to an address register
    // leaves them as they are.
    move.l  KEPT_LOADED(0)(%a0), %d2
    move.l  KEPT_LOADED(1)(%a0), %d3
    move.l  KEPT_LOADED(2)(%a0), %d4
    move.l  KEPT_LOADED(3)(%a0), %d5
    move.l  KEPT_LOADED(4)(%a0), %d6
    move.l  KEPT_LOADED(5)(%a0), %d7
    move.l  KEPT_LOADED(6)(%a0), %a2
    move.l  KEPT_LOADED(7)(%a0), %a3
    move.l  KEPT_LOADED(8)(%a0), %a4
    move.l  KEPT_LOADED(9)(%a0), %a5
    move.l  KEPT_LOADED(10)(%a0), %a6
    move.l  SCRATCH(0)(%a0), %d0
    move.l  SCRATCH(1)(%a0), %d1
    move.l  SCRATCH(3)(%a0), %a1
    move.w  SCRATCH(SCRATCH_CCR) + 2(%a0), %ccr  // the low 16 bits of the slot
    move.l  SCRATCH(2)(%a0), %a0
    // The routine, through its address in checked_call's arguments (memory indirect, as the
    // 68020 has it): no register is left to hold it.
    jsr     ([ROUTINE_ADDRESS, %sp])

    // What tells a pointer in a0 from one in d0; the stack pointer as the routine left it,
    // then our own back, and the check.
    move.l  %a0, %d1
    eor.l   %d0, %d1
    move.l  %sp, %a1
    lea     kept_sp(%pc), %a0
    move.l  (%a0), %sp
    move.l  CHECK(%sp), %a0
    // What the routine left: registers, the stack pointer, control state, the caller's stack
    // words. d0 holds its result until the end.
    move.l  %d2, KEPT_FOUND(0)(%a0)
    move.l  %d3, KEPT_FOUND(1)(%a0)
    move.l  %d4, KEPT_FOUND(2)(%a0)
    move.l  %d5, KEPT_FOUND(3)(%a0)
    move.l  %d6, KEPT_FOUND(4)(%a0)
    move.l  %d7, KEPT_FOUND(5)(%a0)
    move.l  %a2, KEPT_FOUND(6)(%a0)
    move.l  %a3, KEPT_FOUND(7)(%a0)
    move.l  %a4, KEPT_FOUND(8)(%a0)
    move.l  %a5, KEPT_FOUND(9)(%a0)
    move.l  %a6, KEPT_FOUND(10)(%a0)
    // How far the routine moved the stack pointer: its own less ours, and the sign of that in
    // the high half.
    move.l  %a1, %d2
    sub.l   %sp, %d2
    move.l  %d2, CALL_CHECK_STACK_MOVED + LOW(%a0)
    moveq   #31, %d3
    asr.l   %d3, %d2
    move.l  %d2, CALL_CHECK_STACK_MOVED(%a0)
    // What tells a0 from d0, for a routine that gives back a pointer.
#include "routine_list.def"
    moveq   #0, %d1                 // none: nothing to tell apart
3:  move.l  %d1, CALL_CHECK_CONTROL_AFTER + 8 + LOW(%a0)
    clr.l   CALL_CHECK_CONTROL_AFTER + 8(%a0)
    fmovem.x %fp2-%fp7, FP_IMAGES(%sp)
    slots_from_images KEPT_FOUND(KEPT_FP2), 6
    clear_high_halves CALL_CHECK_KEPT_FOUND, KEPT_SLOTS
    fmove.l %fpcr, CALL_CHECK_CONTROL_AFTER + LOW(%a0)
    clr.l   CALL_CHECK_CONTROL_AFTER(%a0)
    lea     WATCHED(%sp), %a2
    lea     CALL_CHECK_STACK_FOUND(%a0), %a1
    moveq   #CALL_CHECK_STACK_WORDS - 1, %d1
2:  clr.l   (%a1)+                  // the slot's high half
    move.l  (%a2)+, (%a1)+          // its low half, the word
    dbra    %d1, 2b

    // The caller's FPCR and registers back; d0 still holds the routine's result.
    fmove.l CALLER_FPCR(%sp), %fpcr
    lea     FRAME(%sp), %sp
    .cfi_adjust_cfa_offset -FRAME
    fmovem.x (%sp)+, %fp2-%fp7
    .cfi_adjust_cfa_offset -72
    movem.l (%sp)+, %d2-%d7/%a2-%a6
    .cfi_adjust_cfa_offset -44
    .cfi_restore %d2
    .cfi_restore %d3
    .cfi_restore %d4
    .cfi_restore %d5
    .cfi_restore %d6
    .cfi_restore %d7
    .cfi_restore %a2
    .cfi_restore %a3
    .cfi_restore %a4
    .cfi_restore %a5
    .cfi_restore %a6
    rts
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
