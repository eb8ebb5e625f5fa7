// checked_call for 64-bit RISC-V under the LP64D calling convention (see call_check.h):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// a0 = check, a1 = routine, a2 = first, a3 = second; the result comes back in a0.
// The callee-saved registers, in the order of check->loaded: s0 to s11, then fs0 to fs11.

// Offsets of the fields of call_check, and of fs0 among the slots.
#define LOADED 0
#define FOUND 256
#define STACK_MOVED 512
#define FLAGS_AFTER 520
#define FS0 96

// The frame: the return address at 0, s0 to s11 at 8 to 103, fs0 to fs11 at 104 to 199, and
// 8 bytes that keep sp a multiple of 16.
#define FRAME 208

    .text
    .globl  checked_call
    .type   checked_call, @function
    .p2align 2
checked_call:
    // Keep the return address and the caller's callee-saved registers on the stack.
    addi    sp, sp, -FRAME
    sd      ra, 0(sp)
    sd      s0, 8(sp)
    sd      s1, 16(sp)
    sd      s2, 24(sp)
    sd      s3, 32(sp)
    sd      s4, 40(sp)
    sd      s5, 48(sp)
    sd      s6, 56(sp)
    sd      s7, 64(sp)
    sd      s8, 72(sp)
    sd      s9, 80(sp)
    sd      s10, 88(sp)
    sd      s11, 96(sp)
    fsd     fs0, 104(sp)
    fsd     fs1, 112(sp)
    fsd     fs2, 120(sp)
    fsd     fs3, 128(sp)
    fsd     fs4, 136(sp)
    fsd     fs5, 144(sp)
    fsd     fs6, 152(sp)
    fsd     fs7, 160(sp)
    fsd     fs8, 168(sp)
    fsd     fs9, 176(sp)
    fsd     fs10, 184(sp)
    fsd     fs11, 192(sp)
    // Keep the check and the stack pointer where the routine cannot move them away: a routine
    // that leaves sp elsewhere would otherwise take both with it.
    lla     t0, kept_check
    sd      a0, 0(t0)
    lla     t0, kept_sp
    sd      sp, 0(t0)
    // The routine's address and the check go to registers the routine may change anyway.
    mv      t1, a1
    mv      t0, a0
    // The two arguments.
    mv      a0, a2
    mv      a1, a3
    // Every callee-saved register takes the value given for it.
    ld      s0, LOADED + 0*8(t0)
    ld      s1, LOADED + 1*8(t0)
    ld      s2, LOADED + 2*8(t0)
    ld      s3, LOADED + 3*8(t0)
    ld      s4, LOADED + 4*8(t0)
    ld      s5, LOADED + 5*8(t0)
    ld      s6, LOADED + 6*8(t0)
    ld      s7, LOADED + 7*8(t0)
    ld      s8, LOADED + 8*8(t0)
    ld      s9, LOADED + 9*8(t0)
    ld      s10, LOADED + 10*8(t0)
    ld      s11, LOADED + 11*8(t0)
    fld     fs0, LOADED + FS0 + 0*8(t0)
    fld     fs1, LOADED + FS0 + 1*8(t0)
    fld     fs2, LOADED + FS0 + 2*8(t0)
    fld     fs3, LOADED + FS0 + 3*8(t0)
    fld     fs4, LOADED + FS0 + 4*8(t0)
    fld     fs5, LOADED + FS0 + 5*8(t0)
    fld     fs6, LOADED + FS0 + 6*8(t0)
    fld     fs7, LOADED + FS0 + 7*8(t0)
    fld     fs8, LOADED + FS0 + 8*8(t0)
    fld     fs9, LOADED + FS0 + 9*8(t0)
    fld     fs10, LOADED + FS0 + 10*8(t0)
    fld     fs11, LOADED + FS0 + 11*8(t0)
    jalr    t1
    // The stack pointer as the routine left it, then our own one back.
    mv      t1, sp
    lla     t0, kept_sp
    ld      sp, 0(t0)
    // How far the routine moved the stack pointer.
    sub     t1, t1, sp
    // The registers as the routine left them.
    lla     t0, kept_check
    ld      t0, 0(t0)
    sd      s0, FOUND + 0*8(t0)
    sd      s1, FOUND + 1*8(t0)
    sd      s2, FOUND + 2*8(t0)
    sd      s3, FOUND + 3*8(t0)
    sd      s4, FOUND + 4*8(t0)
    sd      s5, FOUND + 5*8(t0)
    sd      s6, FOUND + 6*8(t0)
    sd      s7, FOUND + 7*8(t0)
    sd      s8, FOUND + 8*8(t0)
    sd      s9, FOUND + 9*8(t0)
    sd      s10, FOUND + 10*8(t0)
    sd      s11, FOUND + 11*8(t0)
    fsd     fs0, FOUND + FS0 + 0*8(t0)
    fsd     fs1, FOUND + FS0 + 1*8(t0)
    fsd     fs2, FOUND + FS0 + 2*8(t0)
    fsd     fs3, FOUND + FS0 + 3*8(t0)
    fsd     fs4, FOUND + FS0 + 4*8(t0)
    fsd     fs5, FOUND + FS0 + 5*8(t0)
    fsd     fs6, FOUND + FS0 + 6*8(t0)
    fsd     fs7, FOUND + FS0 + 7*8(t0)
    fsd     fs8, FOUND + FS0 + 8*8(t0)
    fsd     fs9, FOUND + FS0 + 9*8(t0)
    fsd     fs10, FOUND + FS0 + 10*8(t0)
    fsd     fs11, FOUND + FS0 + 11*8(t0)
    sd      t1, STACK_MOVED(t0)
    // No flags register to report here.
    sd      zero, FLAGS_AFTER(t0)
    // The caller's registers and the return address back.
    ld      ra, 0(sp)
    ld      s0, 8(sp)
    ld      s1, 16(sp)
    ld      s2, 24(sp)
    ld      s3, 32(sp)
    ld      s4, 40(sp)
    ld      s5, 48(sp)
    ld      s6, 56(sp)
    ld      s7, 64(sp)
    ld      s8, 72(sp)
    ld      s9, 80(sp)
    ld      s10, 88(sp)
    ld      s11, 96(sp)
    fld     fs0, 104(sp)
    fld     fs1, 112(sp)
    fld     fs2, 120(sp)
    fld     fs3, 128(sp)
    fld     fs4, 136(sp)
    fld     fs5, 144(sp)
    fld     fs6, 152(sp)
    fld     fs7, 160(sp)
    fld     fs8, 168(sp)
    fld     fs9, 176(sp)
    fld     fs10, 184(sp)
    fld     fs11, 192(sp)
    addi    sp, sp, FRAME
    // a0 still holds the routine's result.
    ret
    .size   checked_call, . - checked_call

// The check and the stack pointer of the call under way; one call at a time, as the checker
// makes them.
    .bss
    .p2align 3
kept_check:
    .space  8
kept_sp:
    .space  8

// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits
