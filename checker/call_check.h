#pragma once

#include <cstdint>

// What a trampoline finds out about one call of a routine: whether the routine kept the registers
// its calling convention asks it to keep, left the stack pointer where it was and, on x86-64,
// returned with the direction flag clear.
//
// The trampolines are written in assembly, one file per calling convention; the offsets of the
// fields below are part of their interface and must not change.
struct call_check {
    // Loaded by the trampoline into the callee-saved registers just before the call, in the order
    // of the convention's list (callee_saved_names in the checker). A 128-bit register (xmm6 to
    // xmm15 on Windows) takes two slots, low half first.
    std::uint64_t loaded[32]; // offset 0
    // The same registers as the trampoline found them right after the call.
    std::uint64_t found[32]; // offset 256
    // The stack pointer after the call less the stack pointer before it.
    std::int64_t stack_moved; // offset 512
    // x86-64: the flags register (RFLAGS) right after the call; 0 elsewhere.
    std::uint64_t flags_after; // offset 520
};

extern "C" {

// Calls routine(first, second) with every callee-saved register holding the value given for it
// in check->loaded, fills in the rest of *check, restores the caller's own registers and gives
// back what the routine gave back in its integer result register. A routine of one argument
// ignores the second.
std::uintptr_t checked_call(call_check* check, const void* routine, std::uintptr_t first,
                            std::uintptr_t second);
}
