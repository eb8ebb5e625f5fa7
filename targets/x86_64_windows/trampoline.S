// checked_call for x86-64 under the Windows calling convention (see call_check.h and
// convention.h beside it):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// rcx = check, rdx = routine, r8 = first, r9 = second; the result comes back in rax.
//
// What the routine finds at its entry, so that reading anything it was not given goes wrong:
//   rcx, rdx                      first and second
//   rbx, rbp, rdi, rsi, r12 to r15  kept_loaded[0] to [7]
//   xmm6 to xmm15                 kept_loaded[8] to [27], two slots each, the low half first
//   rax, r8 to r11                scratch[0] to [4]
//   xmm0 to xmm5                  scratch[8] to [19], two slots each, the low half first
//   CF, PF, AF, ZF, SF and OF     from scratch[40]
//   8(%rsp) to 39(%rsp)           the home space, the routine's own
//   40(%rsp) to 103(%rsp)         stack_loaded[0] to [7]
// The routine is called through memory, so that no register holds its address.

#include "call_check_layout.h"

#define KEPT_LOADED(slot) (CALL_CHECK_KEPT_LOADED + 8 * (slot))
#define KEPT_FOUND(slot) (CALL_CHECK_KEPT_FOUND + 8 * (slot))
#define SCRATCH(slot) (CALL_CHECK_SCRATCH + 8 * (slot))
#define STACK_LOADED(word) (CALL_CHECK_STACK_LOADED + 8 * (word))
#define STACK_FOUND(word) (CALL_CHECK_STACK_FOUND + 8 * (word))
#define CONTROL_BEFORE(slot) (CALL_CHECK_CONTROL_BEFORE + 8 * (slot))
#define CONTROL_AFTER(slot) (CALL_CHECK_CONTROL_AFTER + 8 * (slot))

#define KEPT_LOADED_XMM(n) KEPT_LOADED(8 + 2 * (n - 6))
#define KEPT_FOUND_XMM(n) KEPT_FOUND(8 + 2 * (n - 6))
#define SCRATCH_XMM(n) SCRATCH(8 + 2 * (n))
#define SCRATCH_FLAGS SCRATCH(40)

// RFLAGS: the status flags CF, PF, AF, ZF, SF and OF; the direction and alignment-check flags.
#define STATUS_FLAGS 0x8D5
#define DIRECTION_FLAG 0x400
#define ALIGNMENT_CHECK_FLAG 0x40000

// The frame below the eight pushes, from the stack pointer at the call: the routine's 32-byte
// home space, the caller's stack words it must not write, the caller's xmm6 to xmm15 above
// them (out of the routine's reach but for a write the words would show first), and 8 bytes
// that make the stack pointer a multiple of 16 at the call.
#define HOME_SPACE 32
#define WATCHED HOME_SPACE
#define XMM_KEPT (WATCHED + 8 * CALL_CHECK_STACK_WORDS)
#define XMM_KEPT_AT(n) (XMM_KEPT + 16 * (n - 6))
#define FRAME (XMM_KEPT + 10 * 16 + 8)

// Windows finds its way through a stack by the unwinding directives (.seh_*), which say what
// the prologue pushes and where; debuggers read them too.
    .text
    .globl  checked_call
    .p2align 4
    .seh_proc checked_call
checked_call:
    // Keep the caller's callee-saved registers: the general ones on the stack...
    pushq   %rbx
    .seh_pushreg %rbx
    pushq   %rbp
    .seh_pushreg %rbp
    pushq   %rdi
    .seh_pushreg %rdi
    pushq   %rsi
    .seh_pushreg %rsi
    pushq   %r12
    .seh_pushreg %r12
    pushq   %r13
    .seh_pushreg %r13
    pushq   %r14
    .seh_pushreg %r14
    pushq   %r15
    .seh_pushreg %r15
    subq    $FRAME, %rsp
    .seh_stackalloc FRAME
    // ...and the xmm ones in the frame.
    movdqa  %xmm6, XMM_KEPT_AT(6)(%rsp)
    .seh_savexmm %xmm6, XMM_KEPT_AT(6)
    movdqa  %xmm7, XMM_KEPT_AT(7)(%rsp)
    .seh_savexmm %xmm7, XMM_KEPT_AT(7)
    movdqa  %xmm8, XMM_KEPT_AT(8)(%rsp)
    .seh_savexmm %xmm8, XMM_KEPT_AT(8)
    movdqa  %xmm9, XMM_KEPT_AT(9)(%rsp)
    .seh_savexmm %xmm9, XMM_KEPT_AT(9)
    movdqa  %xmm10, XMM_KEPT_AT(10)(%rsp)
    .seh_savexmm %xmm10, XMM_KEPT_AT(10)
    movdqa  %xmm11, XMM_KEPT_AT(11)(%rsp)
    .seh_savexmm %xmm11, XMM_KEPT_AT(11)
    movdqa  %xmm12, XMM_KEPT_AT(12)(%rsp)
    .seh_savexmm %xmm12, XMM_KEPT_AT(12)
    movdqa  %xmm13, XMM_KEPT_AT(13)(%rsp)
    .seh_savexmm %xmm13, XMM_KEPT_AT(13)
    movdqa  %xmm14, XMM_KEPT_AT(14)(%rsp)
    .seh_savexmm %xmm14, XMM_KEPT_AT(14)
    movdqa  %xmm15, XMM_KEPT_AT(15)(%rsp)
    .seh_savexmm %xmm15, XMM_KEPT_AT(15)
    .seh_endprologue
    // Keep the check, the routine and the stack pointer where the routine cannot reach them: a
    // routine that leaves rsp elsewhere would otherwise take them with it.
    movq    %rcx, kept_check(%rip)
    movq    %rdx, kept_routine(%rip)
    movq    %rsp, kept_sp(%rip)
    movq    %rcx, %r11

    // The caller's control state, to check the routine's against and to put back after it.
    stmxcsr caller_mxcsr(%rip)
    fnstcw  caller_x87_control(%rip)
    fnstenv x87_environment(%rip)
    fldcw   caller_x87_control(%rip)        // fnstenv masked every x87 exception
    movl    caller_mxcsr(%rip), %eax
    movq    %rax, CONTROL_BEFORE(0)(%r11)
    movzwl  caller_x87_control(%rip), %eax
    movq    %rax, CONTROL_BEFORE(1)(%r11)
    movzwl  x87_environment + 8(%rip), %eax // the tag word
    movq    %rax, CONTROL_BEFORE(2)(%r11)
    pushfq
    popq    %rax
    movq    %rax, CONTROL_BEFORE(3)(%r11)
    movq    %rax, CONTROL_BEFORE(4)(%r11)

    // The caller's stack words.
    movq    STACK_LOADED(0)(%r11), %rax
    movq    %rax, WATCHED + 0(%rsp)
    movq    STACK_LOADED(1)(%r11), %rax
    movq    %rax, WATCHED + 8(%rsp)
    movq    STACK_LOADED(2)(%r11), %rax
    movq    %rax, WATCHED + 16(%rsp)
    movq    STACK_LOADED(3)(%r11), %rax
    movq    %rax, WATCHED + 24(%rsp)
    movq    STACK_LOADED(4)(%r11), %rax
    movq    %rax, WATCHED + 32(%rsp)
    movq    STACK_LOADED(5)(%r11), %rax
    movq    %rax, WATCHED + 40(%rsp)
    movq    STACK_LOADED(6)(%r11), %rax
    movq    %rax, WATCHED + 48(%rsp)
    movq    STACK_LOADED(7)(%r11), %rax
    movq    %rax, WATCHED + 56(%rsp)

    // The two arguments.
    movq    %r8, %rcx
    movq    %r9, %rdx
    // The callee-saved registers.
    movq    KEPT_LOADED(0)(%r11), %rbx
    movq    KEPT_LOADED(1)(%r11), %rbp
    movq    KEPT_LOADED(2)(%r11), %rdi
    movq    KEPT_LOADED(3)(%r11), %rsi
    movq    KEPT_LOADED(4)(%r11), %r12
    movq    KEPT_LOADED(5)(%r11), %r13
    movq    KEPT_LOADED(6)(%r11), %r14
    movq    KEPT_LOADED(7)(%r11), %r15
    movdqu  KEPT_LOADED_XMM(6)(%r11), %xmm6
    movdqu  KEPT_LOADED_XMM(7)(%r11), %xmm7
    movdqu  KEPT_LOADED_XMM(8)(%r11), %xmm8
    movdqu  KEPT_LOADED_XMM(9)(%r11), %xmm9
    movdqu  KEPT_LOADED_XMM(10)(%r11), %xmm10
    movdqu  KEPT_LOADED_XMM(11)(%r11), %xmm11
    movdqu  KEPT_LOADED_XMM(12)(%r11), %xmm12
    movdqu  KEPT_LOADED_XMM(13)(%r11), %xmm13
    movdqu  KEPT_LOADED_XMM(14)(%r11), %xmm14
    movdqu  KEPT_LOADED_XMM(15)(%r11), %xmm15
    // The vector registers it may change.
    movdqu  SCRATCH_XMM(0)(%r11), %xmm0
    movdqu  SCRATCH_XMM(1)(%r11), %xmm1
    movdqu  SCRATCH_XMM(2)(%r11), %xmm2
    movdqu  SCRATCH_XMM(3)(%r11), %xmm3
    movdqu  SCRATCH_XMM(4)(%r11), %xmm4
    movdqu  SCRATCH_XMM(5)(%r11), %xmm5
    // The status flags; the movq that follow leave them as they are.
    pushfq
    movq    SCRATCH_FLAGS(%r11), %rax
    andq    $STATUS_FLAGS, %rax
    andq    $~STATUS_FLAGS, (%rsp)
    orq     %rax, (%rsp)
    popfq
    // The other general registers, r11 (the check) last.
    movq    SCRATCH(0)(%r11), %rax
    movq    SCRATCH(1)(%r11), %r8
    movq    SCRATCH(2)(%r11), %r9
    movq    SCRATCH(3)(%r11), %r10
    movq    SCRATCH(4)(%r11), %r11
    callq   *kept_routine(%rip)

    // The stack pointer as the routine left it, then our own one back (mov leaves the flags).
    movq    %rsp, %rcx
    movq    kept_sp(%rip), %rsp
    // The flags as the routine left them, then the direction and alignment-check flags clear
    // at once: C++ code expects the one clear, and the other makes its first unaligned access
    // fault.
    pushfq
    popq    %rdx
    pushq   %rdx
    andq    $~(DIRECTION_FLAG | ALIGNMENT_CHECK_FLAG), (%rsp)
    popfq
    // How far the routine moved the stack pointer.
    subq    %rsp, %rcx
    // What the routine left: registers, control state, the caller's stack words.
    movq    kept_check(%rip), %r11
    movq    %rbx, KEPT_FOUND(0)(%r11)
    movq    %rbp, KEPT_FOUND(1)(%r11)
    movq    %rdi, KEPT_FOUND(2)(%r11)
    movq    %rsi, KEPT_FOUND(3)(%r11)
    movq    %r12, KEPT_FOUND(4)(%r11)
    movq    %r13, KEPT_FOUND(5)(%r11)
    movq    %r14, KEPT_FOUND(6)(%r11)
    movq    %r15, KEPT_FOUND(7)(%r11)
    movdqu  %xmm6, KEPT_FOUND_XMM(6)(%r11)
    movdqu  %xmm7, KEPT_FOUND_XMM(7)(%r11)
    movdqu  %xmm8, KEPT_FOUND_XMM(8)(%r11)
    movdqu  %xmm9, KEPT_FOUND_XMM(9)(%r11)
    movdqu  %xmm10, KEPT_FOUND_XMM(10)(%r11)
    movdqu  %xmm11, KEPT_FOUND_XMM(11)(%r11)
    movdqu  %xmm12, KEPT_FOUND_XMM(12)(%r11)
    movdqu  %xmm13, KEPT_FOUND_XMM(13)(%r11)
    movdqu  %xmm14, KEPT_FOUND_XMM(14)(%r11)
    movdqu  %xmm15, KEPT_FOUND_XMM(15)(%r11)
    movq    %rcx, CALL_CHECK_STACK_MOVED(%r11)
    movq    $0, CONTROL_AFTER(0)(%r11)
    stmxcsr CONTROL_AFTER(0)(%r11)
    movq    $0, CONTROL_AFTER(1)(%r11)
    fnstcw  CONTROL_AFTER(1)(%r11)
    fnstenv x87_environment(%rip)
    movzwl  x87_environment + 8(%rip), %ecx
    movq    %rcx, CONTROL_AFTER(2)(%r11)
    movq    %rdx, CONTROL_AFTER(3)(%r11)
    movq    %rdx, CONTROL_AFTER(4)(%r11)
    movq    WATCHED + 0(%rsp), %rcx
    movq    %rcx, STACK_FOUND(0)(%r11)
    movq    WATCHED + 8(%rsp), %rcx
    movq    %rcx, STACK_FOUND(1)(%r11)
    movq    WATCHED + 16(%rsp), %rcx
    movq    %rcx, STACK_FOUND(2)(%r11)
    movq    WATCHED + 24(%rsp), %rcx
    movq    %rcx, STACK_FOUND(3)(%r11)
    movq    WATCHED + 32(%rsp), %rcx
    movq    %rcx, STACK_FOUND(4)(%r11)
    movq    WATCHED + 40(%rsp), %rcx
    movq    %rcx, STACK_FOUND(5)(%r11)
    movq    WATCHED + 48(%rsp), %rcx
    movq    %rcx, STACK_FOUND(6)(%r11)
    movq    WATCHED + 56(%rsp), %rcx
    movq    %rcx, STACK_FOUND(7)(%r11)

    // The caller's control state back, whatever the routine left: an empty x87 stack under the
    // caller's control word, and the caller's MXCSR.
    fninit
    fldcw   caller_x87_control(%rip)
    ldmxcsr caller_mxcsr(%rip)
    // The caller's registers back.
    movdqa  XMM_KEPT_AT(6)(%rsp), %xmm6
    movdqa  XMM_KEPT_AT(7)(%rsp), %xmm7
    movdqa  XMM_KEPT_AT(8)(%rsp), %xmm8
    movdqa  XMM_KEPT_AT(9)(%rsp), %xmm9
    movdqa  XMM_KEPT_AT(10)(%rsp), %xmm10
    movdqa  XMM_KEPT_AT(11)(%rsp), %xmm11
    movdqa  XMM_KEPT_AT(12)(%rsp), %xmm12
    movdqa  XMM_KEPT_AT(13)(%rsp), %xmm13
    movdqa  XMM_KEPT_AT(14)(%rsp), %xmm14
    movdqa  XMM_KEPT_AT(15)(%rsp), %xmm15
    addq    $FRAME, %rsp
    popq    %r15
    popq    %r14
    popq    %r13
    popq    %r12
    popq    %rsi
    popq    %rdi
    popq    %rbp
    popq    %rbx
    // rax still holds the routine's result.
    ret
    .seh_endproc

// The call under way, one at a time as the checker makes them, and the caller's control state.
    .bss
    .p2align 4
    // 16 bytes on either side keep other objects' data, which the checker watches beside
    // upper_scratch, clear of what a call writes here.
    .space  16
x87_environment:
    .space  28
    .p2align 3
kept_check:
    .space  8
kept_routine:
    .space  8
kept_sp:
    .space  8
caller_mxcsr:
    .space  4
caller_x87_control:
    .space  2
    .space  16
