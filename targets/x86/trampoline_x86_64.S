// checked_call for every x86-64 calling convention (see call_check.h), included by
// ../x86_64_sysv/trampoline.S and ../x86_64_windows/trampoline.S once they have said in
// #defines how their convention differs:
//   CHECK_ARGUMENT, ROUTINE_ARGUMENT,  the registers that checked_call takes its four
//   FIRST_ARGUMENT, SECOND_ARGUMENT    arguments in;
//   ROUTINE_FIRST, ROUTINE_SECOND      the registers that the routine takes its two in;
//   KEPT_GENERAL                       the general registers a routine must keep, in the order
//                                      of kept_loaded;
//   SCRATCH_GENERAL                    those it may change and is given no argument in, in the
//                                      order of scratch, all but r11, which holds the check
//                                      until it is loaded last, from the slot after theirs;
//   FIRST_KEPT_XMM                     the first of the xmm registers up to xmm15 that a
//                                      routine must keep (16: none), which follow the general
//                                      ones in kept_loaded, two slots each, the low half first;
//   HOME_SPACE                         the bytes above the return address that are the
//                                      routine's own to write.
// The other xmm registers take scratch[8] on, two slots each, the low half first; the status
// flags scratch[40]. The routine is called through memory, so that no register holds its
// address; r11 holds the check while the trampoline loads the registers from it and after the
// call.

#include "trampoline.h"
#include "control_slots.h"

#define SCRATCH_XMM(n) SCRATCH(8 + 2 * (n))
#define SCRATCH_FLAGS SCRATCH(40)

// How many general registers a routine must keep: kept_loaded's slots of the xmm registers
// follow theirs.
kept_general = 0
    .irp    reg, KEPT_GENERAL
kept_general = kept_general + 1
    .endr
#define KEPT_LOADED_XMM(n) KEPT_LOADED(kept_general + 2 * ((n) - FIRST_KEPT_XMM))
#define KEPT_FOUND_XMM(n) KEPT_FOUND(kept_general + 2 * ((n) - FIRST_KEPT_XMM))

// The frame, from the stack pointer at the call: the routine's home space, the caller's stack
// words it must not write, the caller's own kept xmm registers (16 bytes each, on a 16-byte
// boundary for movdqa), 8 bytes where needed to make the stack pointer a multiple of 16 at the
// call, and at the top, right below the return address, the caller's own kept general
// registers, the first of them highest, where pushes in their order would put them. A routine
// reaches the caller's registers only by a write that the words below them show first.
WATCHED = HOME_SPACE
SAVED_XMM = WATCHED + 8 * CALL_CHECK_STACK_WORDS
    .if     SAVED_XMM % 16
    .error  "the caller's xmm registers would not lie on a 16-byte boundary"
    .endif
// The frame and the return address above it fill a multiple of 16 bytes.
FRAME = ((SAVED_XMM + 16 * (16 - FIRST_KEPT_XMM) + 8 * kept_general + 8 + 15) & ~15) - 8
#define SAVED_XMM_AT(n) (SAVED_XMM + 16 * ((n) - FIRST_KEPT_XMM))
#define SAVED_GENERAL_AT(slot) (FRAME - 8 * ((slot) + 1))

// What the unwinding information says of the frame and the registers saved in it. Windows finds
// its way through a stack by its .seh_* directives; other systems by the call frame information.
// Debuggers read either.
#if defined(_WIN32)
    .macro  unwind_frame_made size
    .seh_stackalloc \size
    .endm
    .macro  unwind_saved reg, offset
    .seh_savereg \reg, \offset
    .endm
    .macro  unwind_saved_xmm reg, offset
    .seh_savexmm \reg, \offset
    .endm
    .macro  unwind_prologue_done
    .seh_endprologue
    .endm
    .macro  unwind_restored reg
    .endm
    .macro  unwind_frame_gone size
    .endm
#else
    .macro  unwind_frame_made size
    .cfi_adjust_cfa_offset \size
    .endm
    .macro  unwind_saved reg, offset
    .cfi_rel_offset \reg, \offset
    .endm
    .macro  unwind_saved_xmm reg, offset
    .cfi_rel_offset \reg, \offset
    .endm
    .macro  unwind_prologue_done
    .endm
    .macro  unwind_restored reg
    .cfi_restore \reg
    .endm
    .macro  unwind_frame_gone size
    .cfi_adjust_cfa_offset -\size
    .endm
#endif

    begin_function SYMBOL(checked_call)
    // Keep the caller's callee-saved registers in the frame.
    subq    $FRAME, %rsp
    unwind_frame_made FRAME
slot = 0
    .irp    reg, KEPT_GENERAL
    movq    \reg, SAVED_GENERAL_AT(slot)(%rsp)
    unwind_saved \reg, SAVED_GENERAL_AT(slot)
slot = slot + 1
    .endr
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .if     \n >= FIRST_KEPT_XMM
    movdqa  %xmm\n, SAVED_XMM_AT(\n)(%rsp)
    unwind_saved_xmm %xmm\n, SAVED_XMM_AT(\n)
    .endif
    .endr
    unwind_prologue_done
    // Keep the check, the routine and the stack pointer where the routine cannot reach them: a
    // routine that leaves rsp elsewhere would otherwise take them with it.
    movq    CHECK_ARGUMENT, kept_check(%rip)
    movq    ROUTINE_ARGUMENT, kept_routine(%rip)
    movq    %rsp, kept_sp(%rip)
    movq    CHECK_ARGUMENT, %r11

    // The caller's control state, to check the routine's against and to put back after it.
    stmxcsr caller_mxcsr(%rip)
    fnstcw  caller_x87_control(%rip)
    fnstenv x87_environment(%rip)
    fldcw   caller_x87_control(%rip)        // fnstenv masked every x87 exception
    movl    caller_mxcsr(%rip), %eax
    movq    %rax, CONTROL_BEFORE(X86_CONTROL_MXCSR)(%r11)
    movzwl  caller_x87_control(%rip), %eax
    movq    %rax, CONTROL_BEFORE(X86_CONTROL_X87_CONTROL)(%r11)
    movzwl  x87_environment + 8(%rip), %eax // the tag word
    movq    %rax, CONTROL_BEFORE(X86_CONTROL_X87_TAGS)(%r11)
    pushfq
    popq    %rax
    movq    %rax, CONTROL_BEFORE(X86_CONTROL_DIRECTION)(%r11)
    movq    %rax, CONTROL_BEFORE(X86_CONTROL_ALIGNMENT_CHECK)(%r11)

    // The caller's stack words.
word = 0
    .rept   CALL_CHECK_STACK_WORDS
    movq    STACK_LOADED(word)(%r11), %rax
    movq    %rax, WATCHED + 8 * word(%rsp)
word = word + 1
    .endr

    // The two arguments.
    movq    FIRST_ARGUMENT, ROUTINE_FIRST
    movq    SECOND_ARGUMENT, ROUTINE_SECOND
    // The callee-saved registers.
slot = 0
    .irp    reg, KEPT_GENERAL
    movq    KEPT_LOADED(slot)(%r11), \reg
slot = slot + 1
    .endr
    // The vector registers: those the routine must keep, and those it may change.
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .if     \n >= FIRST_KEPT_XMM
    movdqu  KEPT_LOADED_XMM(\n)(%r11), %xmm\n
    .else
    movdqu  SCRATCH_XMM(\n)(%r11), %xmm\n
    .endif
    .endr
    // The status flags, made ready on the stack and taken in right before the call; with the
    // trap flag when the call is single-stepped, so that the first trap comes at the routine's
    // first instruction. The movq in between leave the stack and the flags as they are.
    pushfq
    movq    SCRATCH_FLAGS(%r11), %rax
    andq    $X86_STATUS_FLAGS, %rax
    andq    $~X86_STATUS_FLAGS, (%rsp)
    orq     %rax, (%rsp)
    cmpq    $0, CALL_CHECK_SINGLE_STEP(%r11)
    je      1f
    orq     $X86_TRAP_FLAG, (%rsp)
1:
    // The other general registers, r11 (the check) last.
slot = 0
    .irp    reg, SCRATCH_GENERAL
    movq    SCRATCH(slot)(%r11), \reg
slot = slot + 1
    .endr
    movq    SCRATCH(slot)(%r11), %r11
    popfq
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
    andq    $~(X86_DIRECTION_FLAG | X86_ALIGNMENT_CHECK_FLAG), (%rsp)
    popfq
    // How far the routine moved the stack pointer.
    subq    %rsp, %rcx
    // What the routine left: registers, control state, the caller's stack words.
    movq    kept_check(%rip), %r11
slot = 0
    .irp    reg, KEPT_GENERAL
    movq    \reg, KEPT_FOUND(slot)(%r11)
slot = slot + 1
    .endr
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .if     \n >= FIRST_KEPT_XMM
    movdqu  %xmm\n, KEPT_FOUND_XMM(\n)(%r11)
    .endif
    .endr
    movq    %rcx, CALL_CHECK_STACK_MOVED(%r11)
    movq    $0, CONTROL_AFTER(X86_CONTROL_MXCSR)(%r11)
    stmxcsr CONTROL_AFTER(X86_CONTROL_MXCSR)(%r11)
    movq    $0, CONTROL_AFTER(X86_CONTROL_X87_CONTROL)(%r11)
    fnstcw  CONTROL_AFTER(X86_CONTROL_X87_CONTROL)(%r11)
    fnstenv x87_environment(%rip)
    movzwl  x87_environment + 8(%rip), %ecx
    movq    %rcx, CONTROL_AFTER(X86_CONTROL_X87_TAGS)(%r11)
    movq    %rdx, CONTROL_AFTER(X86_CONTROL_DIRECTION)(%r11)
    movq    %rdx, CONTROL_AFTER(X86_CONTROL_ALIGNMENT_CHECK)(%r11)
word = 0
    .rept   CALL_CHECK_STACK_WORDS
    movq    WATCHED + 8 * word(%rsp), %rcx
    movq    %rcx, STACK_FOUND(word)(%r11)
word = word + 1
    .endr

    // The caller's control state back, whatever the routine left: an empty x87 stack under the
    // caller's control word, and the caller's MXCSR.
    fninit
    fldcw   caller_x87_control(%rip)
    ldmxcsr caller_mxcsr(%rip)
    // The caller's registers back.
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    .if     \n >= FIRST_KEPT_XMM
    movdqa  SAVED_XMM_AT(\n)(%rsp), %xmm\n
    .endif
    .endr
slot = 0
    .irp    reg, KEPT_GENERAL
    movq    SAVED_GENERAL_AT(slot)(%rsp), \reg
    unwind_restored \reg
slot = slot + 1
    .endr
    addq    $FRAME, %rsp
    unwind_frame_gone FRAME
    // rax still holds the routine's result.
    ret
    end_function SYMBOL(checked_call)

// The call under way and the caller's control state.
    begin_kept_area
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
    end_kept_area
