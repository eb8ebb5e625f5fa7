// checked_call for x86-64 under the Windows calling convention (see call_check.h):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// rcx = check, rdx = routine, r8 = first, r9 = second; the result comes back in rax.
// The callee-saved registers, in the order of check->loaded: rbx, rbp, rdi, rsi, r12, r13,
// r14, r15, then xmm6 to xmm15 (two slots each, the low half first).

// Offsets of the fields of call_check, and of the first xmm register among the slots.
#define LOADED 0
#define FOUND 256
#define STACK_MOVED 512
#define FLAGS_AFTER 520
#define XMM 64

// The frame below the eight pushes: 32 bytes of shadow space for the routine, the caller's xmm6
// to xmm15 at 32 to 191, and 8 bytes that make rsp a multiple of 16 at the call.
#define XMM_KEPT 32
#define FRAME 200

    .text
    .globl  checked_call
    .p2align 4
checked_call:
    // Keep the caller's callee-saved registers: the general ones on the stack...
    pushq   %rbx
    pushq   %rbp
    pushq   %rdi
    pushq   %rsi
    pushq   %r12
    pushq   %r13
    pushq   %r14
    pushq   %r15
    subq    $FRAME, %rsp
    // ...and the xmm ones in the frame.
    movdqu  %xmm6, XMM_KEPT + 0*16(%rsp)
    movdqu  %xmm7, XMM_KEPT + 1*16(%rsp)
    movdqu  %xmm8, XMM_KEPT + 2*16(%rsp)
    movdqu  %xmm9, XMM_KEPT + 3*16(%rsp)
    movdqu  %xmm10, XMM_KEPT + 4*16(%rsp)
    movdqu  %xmm11, XMM_KEPT + 5*16(%rsp)
    movdqu  %xmm12, XMM_KEPT + 6*16(%rsp)
    movdqu  %xmm13, XMM_KEPT + 7*16(%rsp)
    movdqu  %xmm14, XMM_KEPT + 8*16(%rsp)
    movdqu  %xmm15, XMM_KEPT + 9*16(%rsp)
    // Keep the check and the stack pointer where the routine cannot move them away: a routine
    // that leaves rsp elsewhere would otherwise take both with it.
    movq    %rcx, kept_check(%rip)
    movq    %rsp, kept_sp(%rip)
    // The routine's address and the check go to registers the routine may change anyway.
    movq    %rdx, %rax
    movq    %rcx, %r11
    // The two arguments.
    movq    %r8, %rcx
    movq    %r9, %rdx
    // Every callee-saved register takes the value given for it.
    movq    LOADED + 0*8(%r11), %rbx
    movq    LOADED + 1*8(%r11), %rbp
    movq    LOADED + 2*8(%r11), %rdi
    movq    LOADED + 3*8(%r11), %rsi
    movq    LOADED + 4*8(%r11), %r12
    movq    LOADED + 5*8(%r11), %r13
    movq    LOADED + 6*8(%r11), %r14
    movq    LOADED + 7*8(%r11), %r15
    movdqu  LOADED + XMM + 0*16(%r11), %xmm6
    movdqu  LOADED + XMM + 1*16(%r11), %xmm7
    movdqu  LOADED + XMM + 2*16(%r11), %xmm8
    movdqu  LOADED + XMM + 3*16(%r11), %xmm9
    movdqu  LOADED + XMM + 4*16(%r11), %xmm10
    movdqu  LOADED + XMM + 5*16(%r11), %xmm11
    movdqu  LOADED + XMM + 6*16(%r11), %xmm12
    movdqu  LOADED + XMM + 7*16(%r11), %xmm13
    movdqu  LOADED + XMM + 8*16(%r11), %xmm14
    movdqu  LOADED + XMM + 9*16(%r11), %xmm15
    callq   *%rax
    // The stack pointer as the routine left it, then our own one back (mov leaves the flags).
    movq    %rsp, %rcx
    movq    kept_sp(%rip), %rsp
    // The flags as the routine left them, before any instruction here changes them.
    pushfq
    popq    %rdx
    // How far the routine moved the stack pointer.
    subq    %rsp, %rcx
    // The registers as the routine left them.
    movq    kept_check(%rip), %r11
    movq    %rbx, FOUND + 0*8(%r11)
    movq    %rbp, FOUND + 1*8(%r11)
    movq    %rdi, FOUND + 2*8(%r11)
    movq    %rsi, FOUND + 3*8(%r11)
    movq    %r12, FOUND + 4*8(%r11)
    movq    %r13, FOUND + 5*8(%r11)
    movq    %r14, FOUND + 6*8(%r11)
    movq    %r15, FOUND + 7*8(%r11)
    movdqu  %xmm6, FOUND + XMM + 0*16(%r11)
    movdqu  %xmm7, FOUND + XMM + 1*16(%r11)
    movdqu  %xmm8, FOUND + XMM + 2*16(%r11)
    movdqu  %xmm9, FOUND + XMM + 3*16(%r11)
    movdqu  %xmm10, FOUND + XMM + 4*16(%r11)
    movdqu  %xmm11, FOUND + XMM + 5*16(%r11)
    movdqu  %xmm12, FOUND + XMM + 6*16(%r11)
    movdqu  %xmm13, FOUND + XMM + 7*16(%r11)
    movdqu  %xmm14, FOUND + XMM + 8*16(%r11)
    movdqu  %xmm15, FOUND + XMM + 9*16(%r11)
    movq    %rcx, STACK_MOVED(%r11)
    movq    %rdx, FLAGS_AFTER(%r11)
    // The caller's registers back.
    movdqu  XMM_KEPT + 0*16(%rsp), %xmm6
    movdqu  XMM_KEPT + 1*16(%rsp), %xmm7
    movdqu  XMM_KEPT + 2*16(%rsp), %xmm8
    movdqu  XMM_KEPT + 3*16(%rsp), %xmm9
    movdqu  XMM_KEPT + 4*16(%rsp), %xmm10
    movdqu  XMM_KEPT + 5*16(%rsp), %xmm11
    movdqu  XMM_KEPT + 6*16(%rsp), %xmm12
    movdqu  XMM_KEPT + 7*16(%rsp), %xmm13
    movdqu  XMM_KEPT + 8*16(%rsp), %xmm14
    movdqu  XMM_KEPT + 9*16(%rsp), %xmm15
    addq    $FRAME, %rsp
    popq    %r15
    popq    %r14
    popq    %r13
    popq    %r12
    popq    %rsi
    popq    %rdi
    popq    %rbp
    popq    %rbx
    // C++ code expects the direction flag clear, whatever the routine left in it.
    cld
    // rax still holds the routine's result.
    ret

// The check and the stack pointer of the call under way; one call at a time, as the checker
// makes them.
    .bss
    .p2align 3
kept_check:
    .space  8
kept_sp:
    .space  8
