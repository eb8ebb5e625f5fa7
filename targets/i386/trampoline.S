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
//     (for the direction flag and the alignment-check flag), in the slots that
//     ../x86/control_slots.h gives them for every x86 convention.
// Loading the xmm registers and reading MXCSR needs a processor with SSE (a Pentium III or
// later); the C++ code around it may be built for one without.

#include "trampoline.h"
#include "../x86/control_slots.h"

// The registers a routine must keep, in the order of kept_loaded.
#define KEPT_REGISTERS %ebx, %esi, %edi, %ebp
#define SCRATCH_XMM(n) SCRATCH(3 + 2 * (n))
#define SCRATCH_FLAGS SCRATCH(19)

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

    begin_function checked_call
    // Keep the caller's callee-saved registers on the stack.
    .irp    reg, %ebp, %ebx, %esi, %edi
    pushl   \reg
    .cfi_adjust_cfa_offset 4
    .cfi_rel_offset \reg, 0
    .endr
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
    movl    $0, HIGH_HALF(CALL_CHECK_STACK_LOADED)(%eax,%ecx,8)
    incl    %ecx
    cmpl    $CALL_CHECK_STACK_WORDS, %ecx
    jne     1b
    // The control state the routine starts with: the caller's.
    call    store_control_state
    // The registers the routine may change hold random values, the kept ones theirs; eax,
    // which holds the check, last.
    .irp    n, 0, 1, 2, 3, 4, 5, 6, 7
    movups  SCRATCH_XMM(\n)(%eax), %xmm\n
    .endr
slot = 0
    .irp    reg, KEPT_REGISTERS
    movl    $0, HIGH_HALF(KEPT_LOADED(slot))(%eax)
    movl    KEPT_LOADED(slot)(%eax), \reg
slot = slot + 1
    .endr
    // The status flags, made ready on the stack and taken in right before the call; with the
    // trap flag when the call is single-stepped, so that the first trap comes at the routine's
    // first instruction. The movl in between leave the stack and the flags as they are.
    pushfl
    .cfi_adjust_cfa_offset 4
    movl    SCRATCH_FLAGS(%eax), %ecx
    andl    $X86_STATUS_FLAGS, %ecx
    andl    $~X86_STATUS_FLAGS, (%esp)
    orl     %ecx, (%esp)
    cmpl    $0, CALL_CHECK_SINGLE_STEP(%eax)
    je      2f
    orl     $X86_TRAP_FLAG, (%esp)
2:  movl    SCRATCH(1)(%eax), %ecx
    movl    SCRATCH(2)(%eax), %edx
    movl    SCRATCH(0)(%eax), %eax
    popfl
    .cfi_adjust_cfa_offset -4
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
slot = 0
    .irp    reg, KEPT_REGISTERS
    movl    \reg, KEPT_FOUND(slot)(%eax)
    movl    $0, HIGH_HALF(KEPT_FOUND(slot))(%eax)
slot = slot + 1
    .endr
    // How far the routine moved the stack pointer: it stood 8 bytes above its result.
    leal    8(%ecx), %edx
    subl    %esp, %edx
    movl    %edx, CALL_CHECK_STACK_MOVED(%eax)
    sarl    $31, %edx
    movl    %edx, HIGH_HALF(CALL_CHECK_STACK_MOVED)(%eax)
    // The control state as the routine left it, its flags from where they were kept.
    movl    ROUTINE_FLAGS(%esp), %ecx
    addl    $CALL_CHECK_CONTROL_AFTER - CALL_CHECK_CONTROL_BEFORE, %eax
    call    store_control_state
    movl    %ecx, CONTROL_BEFORE(X86_CONTROL_DIRECTION)(%eax)
    movl    %ecx, CONTROL_BEFORE(X86_CONTROL_ALIGNMENT_CHECK)(%eax)
    // The caller's stack words as the routine left them.
    movl    CHECK(%esp), %eax
    xorl    %ecx, %ecx
1:  movl    WATCHED(%esp,%ecx,4), %edx
    movl    %edx, CALL_CHECK_STACK_FOUND(%eax,%ecx,8)
    movl    $0, HIGH_HALF(CALL_CHECK_STACK_FOUND)(%eax,%ecx,8)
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
    .irp    reg, %edi, %esi, %ebx, %ebp
    popl    \reg
    .cfi_adjust_cfa_offset -4
    .cfi_restore \reg
    .endr
    ret
    end_function checked_call

// Stores MXCSR, the x87 control word, the x87 tag word and EFLAGS in the control slots at
// CALL_CHECK_CONTROL_BEFORE(%eax), each in the low half of its slot with the high half clear.
// Called from checked_call's frame, whose x87 environment area it uses (4 bytes further up, past
// the return address); changes edx and nothing else.
    begin_local_function store_control_state
    movl    $0, HIGH_HALF(CONTROL_BEFORE(X86_CONTROL_MXCSR))(%eax)
    stmxcsr CONTROL_BEFORE(X86_CONTROL_MXCSR)(%eax)
    // fnstenv stores the control word, the status word and the tag word, and then masks every
    // x87 exception: the control word it stored goes back at once.
    fnstenv X87_ENVIRONMENT + 4(%esp)
    fldcw   X87_ENVIRONMENT + 4(%esp)
    movzwl  X87_ENVIRONMENT + 4(%esp), %edx
    movl    %edx, CONTROL_BEFORE(X86_CONTROL_X87_CONTROL)(%eax)
    movl    $0, HIGH_HALF(CONTROL_BEFORE(X86_CONTROL_X87_CONTROL))(%eax)
    movzwl  X87_TAG_WORD + 4(%esp), %edx
    movl    %edx, CONTROL_BEFORE(X86_CONTROL_X87_TAGS)(%eax)
    movl    $0, HIGH_HALF(CONTROL_BEFORE(X86_CONTROL_X87_TAGS))(%eax)
    pushfl
    .cfi_adjust_cfa_offset 4
    popl    %edx
    .cfi_adjust_cfa_offset -4
    movl    %edx, CONTROL_BEFORE(X86_CONTROL_DIRECTION)(%eax)
    movl    $0, HIGH_HALF(CONTROL_BEFORE(X86_CONTROL_DIRECTION))(%eax)
    movl    %edx, CONTROL_BEFORE(X86_CONTROL_ALIGNMENT_CHECK)(%eax)
    movl    $0, HIGH_HALF(CONTROL_BEFORE(X86_CONTROL_ALIGNMENT_CHECK))(%eax)
    ret
    end_function store_control_state

// 32-bit x86 cannot address memory relative to the instruction pointer, and the program may be
// loaded at any address: a call learns where the code runs, and this hands its return address
// back in edx. A call and its ret, rather than a call popped, keep a shadow stack in step.
    begin_local_function address_after_call
    movl    (%esp), %edx
    ret
    end_function address_after_call

// The stack pointer of the call under way.
    begin_kept_area
kept_sp:
    .space  4
    end_kept_area
