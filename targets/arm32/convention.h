// Included by convention.h: 32-bit ARM hard-float (AAPCS), as trampoline.S beside it checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "ARM AAPCS (hard-float)"sv;

// call_check::kept_loaded's slots, in order, one 32-bit register each: r4 to r11, then d8 to
// d15 as the single-precision pairs they are made of, s16 and s17 (d8) to s30 and s31 (d15).
inline constexpr std::array kept_registers{"r4"sv,  "r5"sv,  "r6"sv,  "r7"sv,  "r8"sv,  "r9"sv,
                                           "r10"sv, "r11"sv, "s16"sv, "s17"sv, "s18"sv, "s19"sv,
                                           "s20"sv, "s21"sv, "s22"sv, "s23"sv, "s24"sv, "s25"sv,
                                           "s26"sv, "s27"sv, "s28"sv, "s29"sv, "s30"sv, "s31"sv};

// call_check::scratch's first slots, those of the general registers, in order; and where the
// routine finds its first and its second argument. A fault on an address near the random value
// a scratch slot put in a register names that register.
inline constexpr std::array scratch_registers{"r2"sv, "r3"sv, "r12"sv};
inline constexpr std::array argument_places{"r0"sv, "r1"sv};
inline constexpr std::array<register_hint, 0> register_hints{};

// call_check::control_before and control_after's slots, in order: FPSCR in the low bits of its
// slot. Its control bits are the alternative half-precision format, default NaN, flush to zero,
// the rounding mode, the vector stride and length, and the exception trap enables; the rest are
// flags that record what the arithmetic did, the routine's to change.
inline constexpr std::array control_rules{
    control_rule{"FPSCR's control bits"sv, 0x07F79F00, true, 0, "changes FPSCR's control bits"sv},
};

// The caller's stack begins right at the stack pointer at entry: no return address is pushed.
inline constexpr std::size_t stack_watch_offset = 0;
// None of the watched words is an argument's slot.
inline constexpr std::size_t watched_argument_words = 0;
inline constexpr std::string_view stack_watch_from = "above the stack pointer at entry"sv;
