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

#include "trampoline.h"

// The linker would otherwise turn some addresses into offsets from gp, which the routine may
// have changed by the time they are used.
    .option norelax

// Where each register has its slot: s0 to s11 and fs0 to fs11 in kept_loaded and kept_found,
// the others in scratch.
#define KEPT_S(n) (n)
#define KEPT_FS(n) (12 + (n))
#define SCRATCH_A(n) ((n) - 2)
#define SCRATCH_T(n) (6 + (n))
#define SCRATCH_FT(n) (16 + (n))
#define SCRATCH_FA(n) (28 + (n))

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

    begin_function checked_call
    // Keep the return address and the caller's callee-saved registers on the stack.
    addi    sp, sp, -FRAME
    .cfi_def_cfa_offset FRAME
    sd      ra, SAVED_RA(sp)
    .cfi_offset ra, SAVED_RA - FRAME
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    sd      s\n, SAVED_S(\n)(sp)
    .cfi_offset s\n, SAVED_S(\n) - FRAME
    .endr
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    fsd     fs\n, SAVED_FS(\n)(sp)
    .cfi_offset fs\n, SAVED_FS(\n) - FRAME
    .endr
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
word = 0
    .rept   CALL_CHECK_STACK_WORDS
    ld      t1, STACK_LOADED(word)(a0)
    sd      t1, 8 * word(sp)
word = word + 1
    .endr

    // The routine is called through ra itself (jalr reads it before it writes the return
    // address), so that no other register holds its address; t6 holds the check.
    mv      ra, a1
    mv      t6, a0
    // The two arguments.
    mv      a0, a2
    mv      a1, a3
    // The callee-saved registers.
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    ld      s\n, KEPT_LOADED(KEPT_S(\n))(t6)
    .endr
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    fld     fs\n, KEPT_LOADED(KEPT_FS(\n))(t6)
    .endr
    // The floating-point registers it may change.
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    fld     ft\n, SCRATCH(SCRATCH_FT(\n))(t6)
    .endr
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
    fld     fa\n, SCRATCH(SCRATCH_FA(\n))(t6)
    .endr
    // The other general registers, t6 (the check) last.
    .irp    n, 2, 3, 4, 5, 6, 7
    ld      a\n, SCRATCH(SCRATCH_A(\n))(t6)
    .endr
    .irp    n, 0, 1, 2, 3, 4, 5
    ld      t\n, SCRATCH(SCRATCH_T(\n))(t6)
    .endr
    ld      t6, SCRATCH(SCRATCH_T(6))(t6)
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
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    sd      s\n, KEPT_FOUND(KEPT_S(\n))(t2)
    .endr
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    fsd     fs\n, KEPT_FOUND(KEPT_FS(\n))(t2)
    .endr
    frrm    t1
    sd      t1, CONTROL_AFTER(0)(t2)
    sd      gp, CONTROL_AFTER(1)(t2)
    sd      tp, CONTROL_AFTER(2)(t2)
word = 0
    .rept   CALL_CHECK_STACK_WORDS
    ld      t1, 8 * word(sp)
    sd      t1, STACK_FOUND(word)(t2)
word = word + 1
    .endr

    // The caller's control state back, whatever the routine left.
    ld      t1, KEPT_FRM(t0)
    fsrm    t1
    ld      gp, KEPT_GP(t0)
    ld      tp, KEPT_TP(t0)
    // The caller's registers and the return address back.
    ld      ra, SAVED_RA(sp)
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    ld      s\n, SAVED_S(\n)(sp)
    .endr
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    fld     fs\n, SAVED_FS(\n)(sp)
    .endr
    addi    sp, sp, FRAME
    .cfi_def_cfa_offset 0
    // a0 still holds the routine's result.
    ret
    end_function checked_call

// The call under way and the caller's control state.
    begin_kept_area
kept:
    .space  40
    end_kept_area
