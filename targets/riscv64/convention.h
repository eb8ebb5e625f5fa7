// Included by convention.h: 64-bit RISC-V LP64D, as trampoline.S beside it checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "RISC-V LP64D"sv;

// call_check::kept_loaded's slots, in order.
inline constexpr std::array kept_registers{"s0"sv,  "s1"sv,  "s2"sv,  "s3"sv,  "s4"sv,   "s5"sv,
                                           "s6"sv,  "s7"sv,  "s8"sv,  "s9"sv,  "s10"sv,  "s11"sv,
                                           "fs0"sv, "fs1"sv, "fs2"sv, "fs3"sv, "fs4"sv,  "fs5"sv,
                                           "fs6"sv, "fs7"sv, "fs8"sv, "fs9"sv, "fs10"sv, "fs11"sv};

// call_check::scratch's first slots, those of the general registers, in order; and where the
// routine finds its first and its second argument. A fault on an address near the random value
// a scratch slot put in a register names that register.
inline constexpr std::array scratch_registers{"a2"sv, "a3"sv, "a4"sv, "a5"sv, "a6"sv,
                                              "a7"sv, "t0"sv, "t1"sv, "t2"sv, "t3"sv,
                                              "t4"sv, "t5"sv, "t6"sv};
inline constexpr std::array argument_places{"a0"sv, "a1"sv};
inline constexpr std::array<register_hint, 0> register_hints{};

// call_check::control_before and control_after's slots, in order. gp and tp belong to the
// program and its thread, not to any function: a routine must leave them as it found them.
inline constexpr std::array control_rules{
    control_rule{"the rounding mode frm"sv, 0x7, true, 0, "changes the rounding mode frm"sv},
    control_rule{"gp"sv, ~std::uint64_t{0}, true, 0, "changes gp (the global pointer)"sv},
    control_rule{"tp"sv, ~std::uint64_t{0}, true, 0, "changes tp (the thread pointer)"sv},
};

// The caller's stack begins right at the stack pointer at entry: no return address is pushed.
inline constexpr std::size_t stack_watch_offset = 0;
// None of the watched words is an argument's slot.
inline constexpr std::size_t watched_argument_words = 0;
inline constexpr std::string_view stack_watch_from = "above the stack pointer at entry"sv;
