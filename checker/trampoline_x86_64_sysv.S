// checked_call for x86-64 under the System V calling convention (see call_check.h):
//   uintptr_t checked_call(call_check* check, const void* routine, uintptr_t first,
//                          uintptr_t second)
// rdi = check, rsi = routine, rdx = first, rcx = second; the result comes back in rax.
// The callee-saved registers, in the order of check->loaded: rbx, rbp, r12, r13, r14, r15.

// Mach-O names C symbols with a leading underscore; ELF does not.
#if defined(__APPLE__)
#define SYMBOL(name) _##name
#else
#define SYMBOL(name) name
#endif

// Offsets of the fields of call_check.
#define LOADED 0
#define FOUND 256
#define STACK_MOVED 512
#define FLAGS_AFTER 520

    .text
    .globl  SYMBOL(checked_call)
#if defined(__ELF__)
    .type   SYMBOL(checked_call), @function
#endif
    .p2align 4
SYMBOL(checked_call):
    // Keep the caller's callee-saved registers on the stack.
    pushq   %rbx
    pushq   %rbp
    pushq   %r12
    pushq   %r13
    pushq   %r14
    pushq   %r15
    // Six pushes after the return address: 8 more bytes make rsp a multiple of 16 at the call.
    subq    $8, %rsp
    // Keep the check and the stack pointer where the routine cannot move them away: a routine
    // that leaves rsp elsewhere would otherwise take both with it.
    movq    %rdi, kept_check(%rip)
    movq    %rsp, kept_sp(%rip)
    // The routine's address and the check go to registers the routine may change anyway.
    movq    %rsi, %rax
    movq    %rdi, %r11
    // The two arguments.
    movq    %rdx, %rdi
    movq    %rcx, %rsi
    // Every callee-saved register takes the value given for it.
    movq    LOADED + 0*8(%r11), %rbx
    movq    LOADED + 1*8(%r11), %rbp
    movq    LOADED + 2*8(%r11), %r12
    movq    LOADED + 3*8(%r11), %r13
    movq    LOADED + 4*8(%r11), %r14
    movq    LOADED + 5*8(%r11), %r15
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
    movq    %r12, FOUND + 2*8(%r11)
    movq    %r13, FOUND + 3*8(%r11)
    movq    %r14, FOUND + 4*8(%r11)
    movq    %r15, FOUND + 5*8(%r11)
    movq    %rcx, STACK_MOVED(%r11)
    movq    %rdx, FLAGS_AFTER(%r11)
    // The caller's registers back.
    addq    $8, %rsp
    popq    %r15
    popq    %r14
    popq    %r13
    popq    %r12
    popq    %rbp
    popq    %rbx
    // C++ code expects the direction flag clear, whatever the routine left in it.
    cld
    // rax still holds the routine's result.
    ret
#if defined(__ELF__)
    .size   SYMBOL(checked_call), . - SYMBOL(checked_call)
#endif

// The check and the stack pointer of the call under way; one call at a time, as the checker
// makes them.
    .bss
    .p2align 3
kept_check:
    .space  8
kept_sp:
    .space  8

#if defined(__ELF__)
// No part of this file needs an executable stack.
    .section .note.GNU-stack, "", @progbits
#endif
