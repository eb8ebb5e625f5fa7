// checked_call for 32-bit x86 under the i386 System V calling convention, cdecl (see
// call_check.h):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// The four arguments lie on the stack above the return address; the result comes back in eax.
// Each 32-bit register or stack word takes the low half of its 8-byte slot of *check, and the
// trampoline clears the high half of the slots it loads from, so that the checker compares
// like with like.
//   kept_loaded/kept_found: ebx, esi, edi, ebp.
//   scratch: eax, ecx, edx, then xmm0 to xmm7 (two slots each, low half first), then
//     EFLAGS' status flags (CF, PF, AF, ZF, SF, OF). The x87 registers are not filled: the
//     convention has their stack empty at a call.
//   stack_loaded/stack_found: the 8 words above the first argument, starting with the second
//     argument's slot, which holds `second` (the trampoline puts it in stack_loaded's first
//     slot): a routine of one argument must leave that word alone, a routine of two owns it.
//   control_before/control_after: MXCSR, the x87 control word, the x87 tag word, EFLAGS twice
//     (for the direction flag and the alignment-check flag).
// Loading the xmm registers and reading MXCSR needs a processor with SSE (a Pentium III or
// later); the C++ code around it may be built for one without.

#include "call_check_layout.h"

// The frame, from the stack pointer at the call: the routine's first argument, the watched
// words from its second argument's slot on, the caller's control state to put back afterwards, the
// x87 environment as fnstenv stores it, and the routine's result and flags while the checks
// are stored.
#define ARGUMENTS 0
#define WATCHED 4
#define CALLER_MXCSR 40
#define CALLER_CW 44
#define CALLER_FLAGS 48
#define X87_ENVIRONMENT 52
#define X87_TAG_WORD (X87_ENVIRONMENT + 8)
#define RESULT 80
#define ROUTINE_FLAGS 84
// 92 bytes, with the four registers pushed and the return address, keep the stack pointer a
// multiple of 16 at the call, as the convention has it.
#define FRAME 92
// checked_call's own arguments, above the frame, the four registers and the return address.
#define CHECK (FRAME + 20)
#define ROUTINE (FRAME + 24)
#define FIRST (FRAME + 28)
#define SECOND (FRAME + 32)

// EFLAGS: the status flags CF, PF, AF, ZF, SF and OF.
#define STATUS_FLAGS 0x8D5

// The control state's slots.
#define MXCSR_SLOT 0
#define CW_SLOT 8
#define TAG_SLOT 16
#define DIRECTION_SLOT 24
#define ALIGNMENT_SLOT 32

    .text
    .globl  checked_call
    .type   checked_call, @function
    .p2align 4
checked_call:
    .cfi_startproc
    endbr32
    // Keep the caller's callee-saved registers on the stack.
    pushl   %ebp
    .cfi_adjust_cfa_offset 4
    .cfi_rel_offset %ebp, 0
    pushl   %ebx
    .cfi_adjust_cfa_offset 4
    .cfi_rel_offset %ebx, 0
    pushl   %esi
    .cfi_adjust_cfa_offset 4
    .cfi_rel_offset %esi, 0
    pushl   %edi
    .cfi_adjust_cfa_offset 4
    .cfi_rel_offset %edi, 0
    subl    $FRAME, %esp
    .cfi_adjust_cfa_offset FRAME
    // The caller's control state, put back after the call whatever the routine leaves.
    stmxcsr CALLER_MXCSR(%esp)
    fnstcw  CALLER_CW(%esp)
    pushfl
    .cfi_adjust_cfa_offset 4
    popl    %eax
    .cfi_adjust_cfa_offset -4
    movl    %eax, CALLER_FLAGS(%esp)
    // Keep the stack pointer where the routine cannot move it away: a routine that leaves esp
    // elsewhere would otherwise take the frame with it.
    call    address_after_call
0:  movl    %esp, kept_sp - 0b(%edx)
    movl    CHECK(%esp), %eax
    // The first argument, and the watched words above it: the second argument first.
    movl    FIRST(%esp), %ecx
    movl    %ecx, ARGUMENTS(%esp)
    movl    SECOND(%esp), %ecx
    movl    %ecx, CALL_CHECK_STACK_LOADED(%eax)
    xorl    %ecx, %ecx
1:  movl    CALL_CHECK_STACK_LOADED(%eax,%ecx,8), %edx
    movl    %edx, WATCHED(%esp,%ecx,4)
    movl    $0, CALL_CHECK_STACK_LOADED + 4(%eax,%ecx,8)
    incl    %ecx
    cmpl    $CALL_CHECK_STACK_WORDS, %ecx
    jne     1b
    // The control state the routine starts with: the caller's.
    call    store_control_state
    // The registers the routine may change hold random values, the kept ones theirs; eax,
    // which holds the check, last.
    movups  CALL_CHECK_SCRATCH + 3*8(%eax), %xmm0
    movups  CALL_CHECK_SCRATCH + 5*8(%eax), %xmm1
    movups  CALL_CHECK_SCRATCH + 7*8(%eax), %xmm2
    movups  CALL_CHECK_SCRATCH + 9*8(%eax), %xmm3
    movups  CALL_CHECK_SCRATCH + 11*8(%eax), %xmm4
    movups  CALL_CHECK_SCRATCH + 13*8(%eax), %xmm5
    movups  CALL_CHECK_SCRATCH + 15*8(%eax), %xmm6
    movups  CALL_CHECK_SCRATCH + 17*8(%eax), %xmm7
    movl    $0, CALL_CHECK_KEPT_LOADED + 0*8 + 4(%eax)
    movl    $0, CALL_CHECK_KEPT_LOADED + 1*8 + 4(%eax)
    movl    $0, CALL_CHECK_KEPT_LOADED + 2*8 + 4(%eax)
    movl    $0, CALL_CHECK_KEPT_LOADED + 3*8 + 4(%eax)
    movl    CALL_CHECK_KEPT_LOADED + 0*8(%eax), %ebx
    movl    CALL_CHECK_KEPT_LOADED + 1*8(%eax), %esi
    movl    CALL_CHECK_KEPT_LOADED + 2*8(%eax), %edi
    movl    CALL_CHECK_KEPT_LOADED + 3*8(%eax), %ebp
    // The status flags; the movl that follow leave them as they are.
    pushfl
    .cfi_adjust_cfa_offset 4
    movl    CALL_CHECK_SCRATCH + 19*8(%eax), %ecx
    andl    $STATUS_FLAGS, %ecx
    andl    $~STATUS_FLAGS, (%esp)
    orl     %ecx, (%esp)
    popfl
    .cfi_adjust_cfa_offset -4
    movl    CALL_CHECK_SCRATCH + 1*8(%eax), %ecx
    movl    CALL_CHECK_SCRATCH + 2*8(%eax), %edx
    movl    CALL_CHECK_SCRATCH + 0*8(%eax), %eax
    call    *ROUTINE(%esp)
    // The flags as the routine left them and its result, kept on the stack it returned on,
    // and where that stack is; then our own stack back, and both taken into the frame before
    // anything here writes below it.
    pushfl
    pushl   %eax
    movl    %esp, %ecx
    call    address_after_call
0:  movl    kept_sp - 0b(%edx), %esp
    movl    0(%ecx), %eax
    movl    %eax, RESULT(%esp)
    movl    4(%ecx), %eax
    movl    %eax, ROUTINE_FLAGS(%esp)
    // The caller's flags back first: an alignment-check flag left set would make an unaligned
    // access fault from here on.
    pushl   CALLER_FLAGS(%esp)
    .cfi_adjust_cfa_offset 4
    popfl
    .cfi_adjust_cfa_offset -4
    // The kept registers as the routine left them.
    movl    CHECK(%esp), %eax
    movl    %ebx, CALL_CHECK_KEPT_FOUND + 0*8(%eax)
    movl    %esi, CALL_CHECK_KEPT_FOUND + 1*8(%eax)
    movl    %edi, CALL_CHECK_KEPT_FOUND + 2*8(%eax)
    movl    %ebp, CALL_CHECK_KEPT_FOUND + 3*8(%eax)
    movl    $0, CALL_CHECK_KEPT_FOUND + 0*8 + 4(%eax)
    movl    $0, CALL_CHECK_KEPT_FOUND + 1*8 + 4(%eax)
    movl    $0, CALL_CHECK_KEPT_FOUND + 2*8 + 4(%eax)
    movl    $0, CALL_CHECK_KEPT_FOUND + 3*8 + 4(%eax)
    // How far the routine moved the stack pointer: it stood 8 bytes above its result.
    leal    8(%ecx), %edx
    subl    %esp, %edx
    movl    %edx, CALL_CHECK_STACK_MOVED(%eax)
    sarl    $31, %edx
    movl    %edx, CALL_CHECK_STACK_MOVED + 4(%eax)
    // The control state as the routine left it, its flags from where they were kept.
    movl    ROUTINE_FLAGS(%esp), %ecx
    addl    $CALL_CHECK_CONTROL_AFTER - CALL_CHECK_CONTROL_BEFORE, %eax
    call    store_control_state
    movl    %ecx, CALL_CHECK_CONTROL_BEFORE + DIRECTION_SLOT(%eax)
    movl    %ecx, CALL_CHECK_CONTROL_BEFORE + ALIGNMENT_SLOT(%eax)
    // The caller's stack words as the routine left them.
    movl    CHECK(%esp), %eax
    xorl    %ecx, %ecx
1:  movl    WATCHED(%esp,%ecx,4), %edx
    movl    %edx, CALL_CHECK_STACK_FOUND(%eax,%ecx,8)
    movl    $0, CALL_CHECK_STACK_FOUND + 4(%eax,%ecx,8)
    incl    %ecx
    cmpl    $CALL_CHECK_STACK_WORDS, %ecx
    jne     1b
    // The caller's x87 and SSE state back: an empty x87 stack, its control word, its MXCSR.
    fninit
    fldcw   CALLER_CW(%esp)
    ldmxcsr CALLER_MXCSR(%esp)
    movl    RESULT(%esp), %eax
    addl    $FRAME, %esp
    .cfi_adjust_cfa_offset -FRAME
    popl    %edi
    .cfi_adjust_cfa_offset -4
    .cfi_restore %edi
    popl    %esi
    .cfi_adjust_cfa_offset -4
    .cfi_restore %esi
    popl    %ebx
    .cfi_adjust_cfa_offset -4
    .cfi_restore %ebx
    popl    %ebp
    .cfi_adjust_cfa_offset -4
    .cfi_restore %ebp
    ret
    .cfi_endproc
    .size   checked_call, . - checked_call

// Stores MXCSR, the x87 control word, the x87 tag word and EFLAGS in the control slots at
// CALL_CHECK_CONTROL_BEFORE(%eax), each in the low half of its slot with the high half clear.
// Called from checked_call's frame, whose x87 environment area it uses (4 bytes further up, past
// the return address); changes edx and nothing else.
    .type   store_control_state, @function
    .p2align 4
store_control_state:
    .cfi_startproc
    movl    $0, CALL_CHECK_CONTROL_BEFORE + MXCSR_SLOT + 4(%eax)
    stmxcsr CALL_CHECK_CONTROL_BEFORE + MXCSR_SLOT(%eax)
    // fnstenv stores the control word, the status word and the tag word, and then masks every
    // x87 exception: the control word it stored goes back at once.
    fnstenv X87_ENVIRONMENT + 4(%esp)
    fldcw   X87_ENVIRONMENT + 4(%esp)
    movzwl  X87_ENVIRONMENT + 4(%esp), %edx
    movl    %edx, CALL_CHECK_CONTROL_BEFORE + CW_SLOT(%eax)
    movl    $0, CALL_CHECK_CONTROL_BEFORE + CW_SLOT + 4(%eax)
    movzwl  X87_TAG_WORD + 4(%esp), %edx
    movl    %edx, CALL_CHECK_CONTROL_BEFORE + TAG_SLOT(%eax)
    movl    $0, CALL_CHECK_CONTROL_BEFORE + TAG_SLOT + 4(%eax)
    pushfl
    .cfi_adjust_cfa_offset 4
    popl    %edx
    .cfi_adjust_cfa_offset -4
    movl    %edx, CALL_CHECK_CONTROL_BEFORE + DIRECTION_SLOT(%eax)
    movl    $0, CALL_CHECK_CONTROL_BEFORE + DIRECTION_SLOT + 4(%eax)
    movl    %edx, CALL_CHECK_CONTROL_BEFORE + ALIGNMENT_SLOT(%eax)
    movl    $0, CALL_CHECK_CONTROL_BEFORE + ALIGNMENT_SLOT + 4(%eax)
    ret
    .cfi_endproc
    .size   store_control_state, . - store_control_state

// 32-bit x86 cannot address memory relative to the instruction pointer, and the program may be
// loaded at any address: a call learns where the code runs, and this hands its return address
// back in edx. A call and its ret, rather than a call popped, keep a shadow stack in step.
    .type   address_after_call, @function
    .p2align 4
address_after_call:
    .cfi_startproc
    movl    (%esp), %edx
    ret
    .cfi_endproc
    .size   address_after_call, . - address_after_call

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

// This file is fit for indirect-branch tracking and a shadow stack (IBT and SHSTK): a linker
// marks a program so only when every object in it says so.
    .section .note.gnu.property, "a"
    .p2align 2
    .long   4                       // the size of the owner's name, "GNU" and its 0
    .long   12                      // the size of the property
    .long   5                       // NT_GNU_PROPERTY_TYPE_0
    .asciz  "GNU"
    .long   0xC0000002              // GNU_PROPERTY_X86_FEATURE_1_AND
    .long   4                       // the size of its value
    .long   3                       // IBT | SHSTK
