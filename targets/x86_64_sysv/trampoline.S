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
//
// The code is that of every x86-64 convention, in ../x86/trampoline_x86_64.S; what is this
// convention's own follows.

#define CHECK_ARGUMENT %rdi
#define ROUTINE_ARGUMENT %rsi
#define FIRST_ARGUMENT %rdx
#define SECOND_ARGUMENT %rcx
#define ROUTINE_FIRST %rdi
#define ROUTINE_SECOND %rsi
#define KEPT_GENERAL %rbx, %rbp, %r12, %r13, %r14, %r15
#define SCRATCH_GENERAL %rax, %rcx, %rdx, %r8, %r9, %r10
// Every xmm register is the routine's to change.
#define FIRST_KEPT_XMM 16
// The caller's stack begins right above the return address.
#define HOME_SPACE 0

#include "../x86/trampoline_x86_64.S"
