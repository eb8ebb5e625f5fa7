#pragma once

#include "call_check_layout.h"

#include <cstddef>
#include <cstdint>

// What a trampoline finds out about one call of a routine. The trampolines are written in
// assembly, one file per calling convention, and take the offsets of these fields from
// call_check_layout.h; the static_asserts below hold both sides to the same layout.
struct call_check {
    // Put by the trampoline in the registers the routine must keep, in the order of the
    // convention's kept_registers, just before the call; and the same registers right after it.
    std::uint64_t kept_loaded[CALL_CHECK_KEPT_SLOTS];
    std::uint64_t kept_found[CALL_CHECK_KEPT_SLOTS];
    // Fresh random values for every register the routine may change and was given no argument
    // in, so that a routine reading one gets a wrong result rather than a lucky copy.
    std::uint64_t scratch[CALL_CHECK_SCRATCH_SLOTS];
    // Put in the caller's stack words that the routine must not write (see stack_watch_offset in
    // the convention), and those words after the call.
    std::uint64_t stack_loaded[CALL_CHECK_STACK_WORDS];
    std::uint64_t stack_found[CALL_CHECK_STACK_WORDS];
    // The control state the convention asks a routine to keep or leave clear, in the order of
    // the convention's control_rules, right before and right after the call.
    std::uint64_t control_before[CALL_CHECK_CONTROL_SLOTS];
    std::uint64_t control_after[CALL_CHECK_CONTROL_SLOTS];
    // The stack pointer after the call less the stack pointer before it.
    std::int64_t stack_moved;
    // Not 0: the trampoline sets the trap flag right before the call, so that the routine runs
    // one instruction at a time (x86; the other trampolines leave it be).
    std::uint64_t single_step;
};

static_assert(offsetof(call_check, kept_loaded) == CALL_CHECK_KEPT_LOADED);
static_assert(offsetof(call_check, kept_found) == CALL_CHECK_KEPT_FOUND);
static_assert(offsetof(call_check, scratch) == CALL_CHECK_SCRATCH);
static_assert(offsetof(call_check, stack_loaded) == CALL_CHECK_STACK_LOADED);
static_assert(offsetof(call_check, stack_found) == CALL_CHECK_STACK_FOUND);
static_assert(offsetof(call_check, control_before) == CALL_CHECK_CONTROL_BEFORE);
static_assert(offsetof(call_check, control_after) == CALL_CHECK_CONTROL_AFTER);
static_assert(offsetof(call_check, stack_moved) == CALL_CHECK_STACK_MOVED);
static_assert(offsetof(call_check, single_step) == CALL_CHECK_SINGLE_STEP);
static_assert(sizeof(call_check) == CALL_CHECK_SIZE);

extern "C" {

// Calls routine(first, second) with the kept registers, the other registers and the caller's
// stack words loaded from *check, fills in the rest of *check, puts back the caller's own
// registers and control state and gives back what the routine gave back in its integer result
// register. A routine of one argument is given a random `second`, which it must not read.
std::uintptr_t checked_call(call_check* check, const void* routine, std::uintptr_t first,
                            std::uintptr_t second);
}
