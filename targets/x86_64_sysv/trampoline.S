// checked_call for x86-64 under the System V calling convention (see call_check.h and
// convention.h beside it):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// rdi = check, rsi = routine, rdx = first, rcx = second; the result comes back in rax.
//
// What the routine finds at its entry, so that reading anything it was not given goes wrong:
//   rdi, rsi                      first and second
//   rbx, rbp, r12 to r15          kept_loaded[0] to [5]
//   rax, rcx, rdx, r8 to r11      scratch[0] to [6]
//   xmm0 to xmm15                 scratch[8] to [39], two slots each, the low half first
//   CF, PF, AF, ZF, SF and OF     from scratch[40]
//   8(%rsp) to 71(%rsp)           stack_loaded[0] to [7]
// The routine is called through memory, so that no register holds its address.

#include "call_check_layout.h"

// Mach-O names C symbols with a leading underscore; ELF does not.
#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

// Under CET's indirect branch tracking an indirect call must land on endbr64 (a no-op
// elsewhere); the note at the end of the file says that the file is ready for it.
#if defined(__ELF__)
#define ENTRY_MARK endbr64
#else
#define ENTRY_MARK
#endif

#define KEPT_LOADED(slot) (CALL_CHECK_KEPT_LOADED + 8 * (slot))
#define KEPT_FOUND(slot) (CALL_CHECK_KEPT_FOUND + 8 * (slot))
#define SCRATCH(slot) (CALL_CHECK_SCRATCH + 8 * (slot))
#define STACK_LOADED(word) (CALL_CHECK_STACK_LOADED + 8 * (word))
#define STACK_FOUND(word) (CALL_CHECK_STACK_FOUND + 8 * (word))
#define CONTROL_BEFORE(slot) (CALL_CHECK_CONTROL_BEFORE + 8 * (slot))
#define CONTROL_AFTER(slot) (CALL_CHECK_CONTROL_AFTER + 8 * (slot))

#define SCRATCH_XMM(n) SCRATCH(8 + 2 * (n))
#define SCRATCH_FLAGS SCRATCH(40)

// RFLAGS: the status flags CF, PF, AF, ZF, SF and OF; the direction and alignment-check flags.
#define STATUS_FLAGS 0x8D5
#define DIRECTION_FLAG 0x400
#define ALIGNMENT_CHECK_FLAG 0x40000

// The frame below the six pushes, from the stack pointer at the call: the caller's stack words
// the routine must not write (8(%rsp) on at its entry), then 8 bytes that make the stack pointer
// a multiple of 16 at the call.
#define FRAME (8 * CALL_CHECK_STACK_WORDS + 8)

    .text
    .globl  SYMBOL(checked_call)
#if defined(__ELF__)
    .type   SYMBOL(checked_call), @function
#endif
    .p2align 4
SYMBOL(checked_call):
    .cfi_startproc
    ENTRY_MARK
    // Keep the caller's callee-saved registers on the stack.
    pushq   %rbx
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbx, 0
    pushq   %rbp
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %rbp, 0
    pushq   %r12
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r12, 0
    pushq   %r13
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r13, 0
    pushq   %r14
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r14, 0
    pushq   %r15
    .cfi_adjust_cfa_offset 8
    .cfi_rel_offset %r15, 0
    subq    $FRAME, %rsp
    .cfi_adjust_cfa_offset FRAME
    // Keep the check, the routine and the stack pointer where the routine cannot reach them: a
    // routine that leaves rsp elsewhere would otherwise take them with it.
    movq    %rdi, kept_check(%rip)
    movq    %rsi, kept_routine(%rip)
    movq    %rsp, kept_sp(%rip)
    movq    %rdi, %r11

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
    movq    %rax, 0(%rsp)
    movq    STACK_LOADED(1)(%r11), %rax
    movq    %rax, 8(%rsp)
    movq    STACK_LOADED(2)(%r11), %rax
    movq    %rax, 16(%rsp)
    movq    STACK_LOADED(3)(%r11), %rax
    movq    %rax, 24(%rsp)
    movq    STACK_LOADED(4)(%r11), %rax
    movq    %rax, 32(%rsp)
    movq    STACK_LOADED(5)(%r11), %rax
    movq    %rax, 40(%rsp)
    movq    STACK_LOADED(6)(%r11), %rax
    movq    %rax, 48(%rsp)
    movq    STACK_LOADED(7)(%r11), %rax
    movq    %rax, 56(%rsp)

    // The two arguments.
    movq    %rdx, %rdi
    movq    %rcx, %rsi
    // The callee-saved registers.
    movq    KEPT_LOADED(0)(%r11), %rbx
    movq    KEPT_LOADED(1)(%r11), %rbp
    movq    KEPT_LOADED(2)(%r11), %r12
    movq    KEPT_LOADED(3)(%r11), %r13
    movq    KEPT_LOADED(4)(%r11), %r14
    movq    KEPT_LOADED(5)(%r11), %r15
    // The vector registers.
    movdqu  SCRATCH_XMM(0)(%r11), %xmm0
    movdqu  SCRATCH_XMM(1)(%r11), %xmm1
    movdqu  SCRATCH_XMM(2)(%r11), %xmm2
    movdqu  SCRATCH_XMM(3)(%r11), %xmm3
    movdqu  SCRATCH_XMM(4)(%r11), %xmm4
    movdqu  SCRATCH_XMM(5)(%r11), %xmm5
    movdqu  SCRATCH_XMM(6)(%r11), %xmm6
    movdqu  SCRATCH_XMM(7)(%r11), %xmm7
    movdqu  SCRATCH_XMM(8)(%r11), %xmm8
    movdqu  SCRATCH_XMM(9)(%r11), %xmm9
    movdqu  SCRATCH_XMM(10)(%r11), %xmm10
    movdqu  SCRATCH_XMM(11)(%r11), %xmm11
    movdqu  SCRATCH_XMM(12)(%r11), %xmm12
    movdqu  SCRATCH_XMM(13)(%r11), %xmm13
    movdqu  SCRATCH_XMM(14)(%r11), %xmm14
    movdqu  SCRATCH_XMM(15)(%r11), %xmm15
    // The status flags; the movq that follow leave them as they are.
    pushfq
    movq    SCRATCH_FLAGS(%r11), %rax
    andq    $STATUS_FLAGS, %rax
    andq    $~STATUS_FLAGS, (%rsp)
    orq     %rax, (%rsp)
    popfq
    // The other general registers, r11 (the check) last.
    movq    SCRATCH(0)(%r11), %rax
    movq    SCRATCH(1)(%r11), %rcx
    movq    SCRATCH(2)(%r11), %rdx
    movq    SCRATCH(3)(%r11), %r8
    movq    SCRATCH(4)(%r11), %r9
    movq    SCRATCH(5)(%r11), %r10
    movq    SCRATCH(6)(%r11), %r11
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
    movq    %r12, KEPT_FOUND(2)(%r11)
    movq    %r13, KEPT_FOUND(3)(%r11)
    movq    %r14, KEPT_FOUND(4)(%r11)
    movq    %r15, KEPT_FOUND(5)(%r11)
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
    movq    0(%rsp), %rcx
    movq    %rcx, STACK_FOUND(0)(%r11)
    movq    8(%rsp), %rcx
    movq    %rcx, STACK_FOUND(1)(%r11)
    movq    16(%rsp), %rcx
    movq    %rcx, STACK_FOUND(2)(%r11)
    movq    24(%rsp), %rcx
    movq    %rcx, STACK_FOUND(3)(%r11)
    movq    32(%rsp), %rcx
    movq    %rcx, STACK_FOUND(4)(%r11)
    movq    40(%rsp), %rcx
    movq    %rcx, STACK_FOUND(5)(%r11)
    movq    48(%rsp), %rcx
    movq    %rcx, STACK_FOUND(6)(%r11)
    movq    56(%rsp), %rcx
    movq    %rcx, STACK_FOUND(7)(%r11)

    // The caller's control state back, whatever the routine left: an empty x87 stack under the
    // caller's control word, and the caller's MXCSR.
    fninit
    fldcw   caller_x87_control(%rip)
    ldmxcsr caller_mxcsr(%rip)
    // The caller's registers back.
    addq    $FRAME, %rsp
    .cfi_adjust_cfa_offset -FRAME
    popq    %r15
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r15
    popq    %r14
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r14
    popq    %r13
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r13
    popq    %r12
    .cfi_adjust_cfa_offset -8
    .cfi_restore %r12
    popq    %rbp
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbp
    popq    %rbx
    .cfi_adjust_cfa_offset -8
    .cfi_restore %rbx
    // rax still holds the routine's result.
    ret
    .cfi_endproc
#if defined(__ELF__)
    .size   SYMBOL(checked_call), . - SYMBOL(checked_call)
#endif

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

#if defined(__ELF__)
// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits

// The file is ready for CET: indirect branch tracking (IBT) and the shadow stack (SHSTK).
// The linker marks a program so only when every file it links is marked so.
    .section .note.gnu.property, "a"
    .p2align 3
    .long   4                       // size of the name
    .long   16                      // size of the property array
    .long   5                       // NT_GNU_PROPERTY_TYPE_0
    .asciz  "GNU"
    .long   0xc0000002              // GNU_PROPERTY_X86_FEATURE_1_AND
    .long   4                       // size of its value
    .long   3                       // IBT | SHSTK
    .p2align 3
#endif
