// checked_call for 64-bit RISC-V under the LP64D calling convention (see call_check.h and
// convention.h beside it):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// a0 = check, a1 = routine, a2 = first, a3 = second; the result comes back in a0.
//
// What the routine finds at its entry, so that reading anything it was not given goes wrong:
//   a0, a1                 first and second
//   a2 to a7               scratch[0] to [5]
//   t0 to t6               scratch[6] to [12]
//   s0 to s11              kept_loaded[0] to [11]
//   fs0 to fs11            kept_loaded[12] to [23]
//   ft0 to ft11            scratch[16] to [27]
//   fa0 to fa7             scratch[28] to [35]
//   ra                     the return address
//   0(sp) to 63(sp)        stack_loaded[0] to [7]

#include "call_check_layout.h"

// The linker would otherwise turn some addresses into offsets from gp, which the routine may
// have changed by the time they are used.
    .option norelax

#define KEPT_LOADED(slot) (CALL_CHECK_KEPT_LOADED + 8 * (slot))
#define KEPT_FOUND(slot) (CALL_CHECK_KEPT_FOUND + 8 * (slot))
#define SCRATCH(slot) (CALL_CHECK_SCRATCH + 8 * (slot))
#define STACK_LOADED(word) (CALL_CHECK_STACK_LOADED + 8 * (word))
#define STACK_FOUND(word) (CALL_CHECK_STACK_FOUND + 8 * (word))
#define CONTROL_BEFORE(slot) (CALL_CHECK_CONTROL_BEFORE + 8 * (slot))
#define CONTROL_AFTER(slot) (CALL_CHECK_CONTROL_AFTER + 8 * (slot))

// The frame, from the stack pointer at the call: the caller's stack words the routine must not
// write, then the return address and the caller's registers, and 8 bytes that keep sp a
// multiple of 16.
#define FRAME 272
#define SAVED_RA 64
#define SAVED_S(n) (72 + 8 * (n))
#define SAVED_FS(n) (168 + 8 * (n))

// Where the checker keeps the call under way (kept, below).
#define KEPT_CHECK 0
#define KEPT_SP 8
#define KEPT_FRM 16
#define KEPT_GP 24
#define KEPT_TP 32

    .text
    .globl  checked_call
    .type   checked_call, @function
    .p2align 2
checked_call:
    .cfi_startproc
    // Keep the return address and the caller's callee-saved registers on the stack.
    addi    sp, sp, -FRAME
    .cfi_def_cfa_offset FRAME
    sd      ra, SAVED_RA(sp)
    .cfi_offset ra, SAVED_RA - FRAME
    sd      s0, SAVED_S(0)(sp)
    .cfi_offset s0, SAVED_S(0) - FRAME
    sd      s1, SAVED_S(1)(sp)
    .cfi_offset s1, SAVED_S(1) - FRAME
    sd      s2, SAVED_S(2)(sp)
    .cfi_offset s2, SAVED_S(2) - FRAME
    sd      s3, SAVED_S(3)(sp)
    .cfi_offset s3, SAVED_S(3) - FRAME
    sd      s4, SAVED_S(4)(sp)
    .cfi_offset s4, SAVED_S(4) - FRAME
    sd      s5, SAVED_S(5)(sp)
    .cfi_offset s5, SAVED_S(5) - FRAME
    sd      s6, SAVED_S(6)(sp)
    .cfi_offset s6, SAVED_S(6) - FRAME
    sd      s7, SAVED_S(7)(sp)
    .cfi_offset s7, SAVED_S(7) - FRAME
    sd      s8, SAVED_S(8)(sp)
    .cfi_offset s8, SAVED_S(8) - FRAME
    sd      s9, SAVED_S(9)(sp)
    .cfi_offset s9, SAVED_S(9) - FRAME
    sd      s10, SAVED_S(10)(sp)
    .cfi_offset s10, SAVED_S(10) - FRAME
    sd      s11, SAVED_S(11)(sp)
    .cfi_offset s11, SAVED_S(11) - FRAME
    fsd     fs0, SAVED_FS(0)(sp)
    .cfi_offset fs0, SAVED_FS(0) - FRAME
    fsd     fs1, SAVED_FS(1)(sp)
    .cfi_offset fs1, SAVED_FS(1) - FRAME
    fsd     fs2, SAVED_FS(2)(sp)
    .cfi_offset fs2, SAVED_FS(2) - FRAME
    fsd     fs3, SAVED_FS(3)(sp)
    .cfi_offset fs3, SAVED_FS(3) - FRAME
    fsd     fs4, SAVED_FS(4)(sp)
    .cfi_offset fs4, SAVED_FS(4) - FRAME
    fsd     fs5, SAVED_FS(5)(sp)
    .cfi_offset fs5, SAVED_FS(5) - FRAME
    fsd     fs6, SAVED_FS(6)(sp)
    .cfi_offset fs6, SAVED_FS(6) - FRAME
    fsd     fs7, SAVED_FS(7)(sp)
    .cfi_offset fs7, SAVED_FS(7) - FRAME
    fsd     fs8, SAVED_FS(8)(sp)
    .cfi_offset fs8, SAVED_FS(8) - FRAME
    fsd     fs9, SAVED_FS(9)(sp)
    .cfi_offset fs9, SAVED_FS(9) - FRAME
    fsd     fs10, SAVED_FS(10)(sp)
    .cfi_offset fs10, SAVED_FS(10) - FRAME
    fsd     fs11, SAVED_FS(11)(sp)
    .cfi_offset fs11, SAVED_FS(11) - FRAME
    // Keep the check and the stack pointer where the routine cannot reach them: a routine that
    // leaves sp elsewhere would otherwise take them with it.
    lla     t0, kept
    sd      a0, KEPT_CHECK(t0)
    sd      sp, KEPT_SP(t0)

    // The caller's control state, to check the routine's against and to put back after it.
    frrm    t1
    sd      t1, KEPT_FRM(t0)
    sd      gp, KEPT_GP(t0)
    sd      tp, KEPT_TP(t0)
    sd      t1, CONTROL_BEFORE(0)(a0)
    sd      gp, CONTROL_BEFORE(1)(a0)
    sd      tp, CONTROL_BEFORE(2)(a0)

    // The caller's stack words.
    ld      t1, STACK_LOADED(0)(a0)
    sd      t1, 0(sp)
    ld      t1, STACK_LOADED(1)(a0)
    sd      t1, 8(sp)
    ld      t1, STACK_LOADED(2)(a0)
    sd      t1, 16(sp)
    ld      t1, STACK_LOADED(3)(a0)
    sd      t1, 24(sp)
    ld      t1, STACK_LOADED(4)(a0)
    sd      t1, 32(sp)
    ld      t1, STACK_LOADED(5)(a0)
    sd      t1, 40(sp)
    ld      t1, STACK_LOADED(6)(a0)
    sd      t1, 48(sp)
    ld      t1, STACK_LOADED(7)(a0)
    sd      t1, 56(sp)

    // The routine is called through ra itself (jalr reads it before it writes the return
    // address), so that no other register holds its address; t6 holds the check.
    mv      ra, a1
    mv      t6, a0
    // The two arguments.
    mv      a0, a2
    mv      a1, a3
    // The callee-saved registers.
    ld      s0, KEPT_LOADED(0)(t6)
    ld      s1, KEPT_LOADED(1)(t6)
    ld      s2, KEPT_LOADED(2)(t6)
    ld      s3, KEPT_LOADED(3)(t6)
    ld      s4, KEPT_LOADED(4)(t6)
    ld      s5, KEPT_LOADED(5)(t6)
    ld      s6, KEPT_LOADED(6)(t6)
    ld      s7, KEPT_LOADED(7)(t6)
    ld      s8, KEPT_LOADED(8)(t6)
    ld      s9, KEPT_LOADED(9)(t6)
    ld      s10, KEPT_LOADED(10)(t6)
    ld      s11, KEPT_LOADED(11)(t6)
    fld     fs0, KEPT_LOADED(12)(t6)
    fld     fs1, KEPT_LOADED(13)(t6)
    fld     fs2, KEPT_LOADED(14)(t6)
    fld     fs3, KEPT_LOADED(15)(t6)
    fld     fs4, KEPT_LOADED(16)(t6)
    fld     fs5, KEPT_LOADED(17)(t6)
    fld     fs6, KEPT_LOADED(18)(t6)
    fld     fs7, KEPT_LOADED(19)(t6)
    fld     fs8, KEPT_LOADED(20)(t6)
    fld     fs9, KEPT_LOADED(21)(t6)
    fld     fs10, KEPT_LOADED(22)(t6)
    fld     fs11, KEPT_LOADED(23)(t6)
    // The floating-point registers it may change.
    fld     ft0, SCRATCH(16)(t6)
    fld     ft1, SCRATCH(17)(t6)
    fld     ft2, SCRATCH(18)(t6)
    fld     ft3, SCRATCH(19)(t6)
    fld     ft4, SCRATCH(20)(t6)
    fld     ft5, SCRATCH(21)(t6)
    fld     ft6, SCRATCH(22)(t6)
    fld     ft7, SCRATCH(23)(t6)
    fld     ft8, SCRATCH(24)(t6)
    fld     ft9, SCRATCH(25)(t6)
    fld     ft10, SCRATCH(26)(t6)
    fld     ft11, SCRATCH(27)(t6)
    fld     fa0, SCRATCH(28)(t6)
    fld     fa1, SCRATCH(29)(t6)
    fld     fa2, SCRATCH(30)(t6)
    fld     fa3, SCRATCH(31)(t6)
    fld     fa4, SCRATCH(32)(t6)
    fld     fa5, SCRATCH(33)(t6)
    fld     fa6, SCRATCH(34)(t6)
    fld     fa7, SCRATCH(35)(t6)
    // The other general registers, t6 (the check) last.
    ld      a2, SCRATCH(0)(t6)
    ld      a3, SCRATCH(1)(t6)
    ld      a4, SCRATCH(2)(t6)
    ld      a5, SCRATCH(3)(t6)
    ld      a6, SCRATCH(4)(t6)
    ld      a7, SCRATCH(5)(t6)
    ld      t0, SCRATCH(6)(t6)
    ld      t1, SCRATCH(7)(t6)
    ld      t2, SCRATCH(8)(t6)
    ld      t3, SCRATCH(9)(t6)
    ld      t4, SCRATCH(10)(t6)
    ld      t5, SCRATCH(11)(t6)
    ld      t6, SCRATCH(12)(t6)
    jalr    ra

    // The stack pointer as the routine left it, then our own one back.
    mv      t1, sp
    lla     t0, kept
    ld      sp, KEPT_SP(t0)
    // How far the routine moved the stack pointer.
    sub     t1, t1, sp
    // What the routine left: registers, control state, the caller's stack words.
    ld      t2, KEPT_CHECK(t0)
    sd      t1, CALL_CHECK_STACK_MOVED(t2)
    sd      s0, KEPT_FOUND(0)(t2)
    sd      s1, KEPT_FOUND(1)(t2)
    sd      s2, KEPT_FOUND(2)(t2)
    sd      s3, KEPT_FOUND(3)(t2)
    sd      s4, KEPT_FOUND(4)(t2)
    sd      s5, KEPT_FOUND(5)(t2)
    sd      s6, KEPT_FOUND(6)(t2)
    sd      s7, KEPT_FOUND(7)(t2)
    sd      s8, KEPT_FOUND(8)(t2)
    sd      s9, KEPT_FOUND(9)(t2)
    sd      s10, KEPT_FOUND(10)(t2)
    sd      s11, KEPT_FOUND(11)(t2)
    fsd     fs0, KEPT_FOUND(12)(t2)
    fsd     fs1, KEPT_FOUND(13)(t2)
    fsd     fs2, KEPT_FOUND(14)(t2)
    fsd     fs3, KEPT_FOUND(15)(t2)
    fsd     fs4, KEPT_FOUND(16)(t2)
    fsd     fs5, KEPT_FOUND(17)(t2)
    fsd     fs6, KEPT_FOUND(18)(t2)
    fsd     fs7, KEPT_FOUND(19)(t2)
    fsd     fs8, KEPT_FOUND(20)(t2)
    fsd     fs9, KEPT_FOUND(21)(t2)
    fsd     fs10, KEPT_FOUND(22)(t2)
    fsd     fs11, KEPT_FOUND(23)(t2)
    frrm    t1
    sd      t1, CONTROL_AFTER(0)(t2)
    sd      gp, CONTROL_AFTER(1)(t2)
    sd      tp, CONTROL_AFTER(2)(t2)
    ld      t1, 0(sp)
    sd      t1, STACK_FOUND(0)(t2)
    ld      t1, 8(sp)
    sd      t1, STACK_FOUND(1)(t2)
    ld      t1, 16(sp)
    sd      t1, STACK_FOUND(2)(t2)
    ld      t1, 24(sp)
    sd      t1, STACK_FOUND(3)(t2)
    ld      t1, 32(sp)
    sd      t1, STACK_FOUND(4)(t2)
    ld      t1, 40(sp)
    sd      t1, STACK_FOUND(5)(t2)
    ld      t1, 48(sp)
    sd      t1, STACK_FOUND(6)(t2)
    ld      t1, 56(sp)
    sd      t1, STACK_FOUND(7)(t2)

    // The caller's control state back, whatever the routine left.
    ld      t1, KEPT_FRM(t0)
    fsrm    t1
    ld      gp, KEPT_GP(t0)
    ld      tp, KEPT_TP(t0)
    // The caller's registers and the return address back.
    ld      ra, SAVED_RA(sp)
    ld      s0, SAVED_S(0)(sp)
    ld      s1, SAVED_S(1)(sp)
    ld      s2, SAVED_S(2)(sp)
    ld      s3, SAVED_S(3)(sp)
    ld      s4, SAVED_S(4)(sp)
    ld      s5, SAVED_S(5)(sp)
    ld      s6, SAVED_S(6)(sp)
    ld      s7, SAVED_S(7)(sp)
    ld      s8, SAVED_S(8)(sp)
    ld      s9, SAVED_S(9)(sp)
    ld      s10, SAVED_S(10)(sp)
    ld      s11, SAVED_S(11)(sp)
    fld     fs0, SAVED_FS(0)(sp)
    fld     fs1, SAVED_FS(1)(sp)
    fld     fs2, SAVED_FS(2)(sp)
    fld     fs3, SAVED_FS(3)(sp)
    fld     fs4, SAVED_FS(4)(sp)
    fld     fs5, SAVED_FS(5)(sp)
    fld     fs6, SAVED_FS(6)(sp)
    fld     fs7, SAVED_FS(7)(sp)
    fld     fs8, SAVED_FS(8)(sp)
    fld     fs9, SAVED_FS(9)(sp)
    fld     fs10, SAVED_FS(10)(sp)
    fld     fs11, SAVED_FS(11)(sp)
    addi    sp, sp, FRAME
    .cfi_def_cfa_offset 0
    // a0 still holds the routine's result.
    ret
    .cfi_endproc
    .size   checked_call, . - checked_call

// The call under way, one at a time as the checker makes them, and the caller's control state.
    .bss
    .p2align 3
    // 16 bytes on either side keep other objects' data, which the checker watches beside
    // upper_scratch, clear of what a call writes here.
    .space  16
kept:
    .space  40
    .space  16

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits
