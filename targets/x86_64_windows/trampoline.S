// checked_call for x86-64 under the Windows calling convention (see call_check.h and
// convention.h beside it):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// rcx = check, rdx = routine, r8 = first, r9 = second; the result comes back in rax.
//
// What the routine finds at its entry, so that reading anything it was not given goes wrong:
//   rcx, rdx                        first and second
//   rbx, rbp, rdi, rsi, r12 to r15  kept_loaded[0] to [7]
//   xmm6 to xmm15                   kept_loaded[8] to [27], two slots each, the low half first
//   rax, r8 to r11                  scratch[0] to [4]
//   xmm0 to xmm5                    scratch[8] to [19], two slots each, the low half first
//   CF, PF, AF, ZF, SF and OF       from scratch[40]
//   8(%rsp) to 39(%rsp)             the home space, the routine's own
//   40(%rsp) to 103(%rsp)           stack_loaded[0] to [7]
//
// The code is that of every x86-64 convention, in ../x86/trampoline_x86_64.S; what is this
// convention's own follows.

#define CHECK_ARGUMENT %rcx
#define ROUTINE_ARGUMENT %rdx
#define FIRST_ARGUMENT %r8
#define SECOND_ARGUMENT %r9
#define ROUTINE_FIRST %rcx
#define ROUTINE_SECOND %rdx
#define KEPT_GENERAL %rbx, %rbp, %rdi, %rsi, %r12, %r13, %r14, %r15
#define SCRATCH_GENERAL %rax, %r8, %r9, %r10
// xmm6 to xmm15 are kept.
#define FIRST_KEPT_XMM 6
// The 32 bytes above the return address, where a routine may keep its four argument registers.
#define HOME_SPACE 32

#include "../x86/trampoline_x86_64.S"
