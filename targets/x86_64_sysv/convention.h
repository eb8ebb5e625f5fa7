// Included by convention.h: x86-64 System V, as trampoline.S beside it checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "x86-64 System V"sv;

// call_check::kept_loaded's slots, in order.
inline constexpr std::array kept_registers{"rbx"sv, "rbp"sv, "r12"sv, "r13"sv, "r14"sv, "r15"sv};

// call_check::scratch's first slots, those of the general registers, in order; and where the
// routine finds its first and its second argument. A fault on an address near the random value
// a scratch slot put in a register names that register.
inline constexpr std::array scratch_registers{"rax"sv, "rcx"sv, "rdx"sv, "r8"sv,
                                              "r9"sv,  "r10"sv, "r11"sv};
inline constexpr std::array argument_places{"rdi"sv, "rsi"sv};
inline constexpr std::array<register_hint, 0> register_hints{};

// call_check::control_before and control_after's slots: those of every x86 convention.
#include "../x86/control_rules.h"

// The first word of the caller's stack that a routine must not write, as an offset from the
// stack pointer at the routine's entry, and how a report names the place of a word: "<offset>
// bytes <stack_watch_from>".
inline constexpr std::size_t stack_watch_offset = 8;
// None of the watched words is an argument's slot.
inline constexpr std::size_t watched_argument_words = 0;
inline constexpr std::string_view stack_watch_from =
    "above the stack pointer at entry, past the return address"sv;
