// Included by convention.h: AArch64, as trampoline.S beside it checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "AArch64"sv;

// call_check::kept_loaded's slots, in order. Of v8 to v15 only the low halves, d8 to d15, are
// kept.
inline constexpr std::array kept_registers{
    "x19"sv, "x20"sv, "x21"sv, "x22"sv, "x23"sv, "x24"sv, "x25"sv, "x26"sv, "x27"sv, "x28"sv,
    "x29"sv, "d8"sv,  "d9"sv,  "d10"sv, "d11"sv, "d12"sv, "d13"sv, "d14"sv, "d15"sv};

// call_check::scratch's first slots, those of the general registers, in order; and where the
// routine finds its first and its second argument. A fault on an address near the random value
// a scratch slot put in a register names that register.
inline constexpr std::array scratch_registers{"x2"sv,  "x3"sv,  "x4"sv,  "x5"sv,  "x6"sv,  "x7"sv,
                                              "x8"sv,  "x9"sv,  "x10"sv, "x11"sv, "x12"sv, "x13"sv,
                                              "x14"sv, "x15"sv, "x16"sv, "x17"sv};
inline constexpr std::array argument_places{"x0"sv, "x1"sv};
inline constexpr std::array<register_hint, 0> register_hints{};

// call_check::control_before and control_after's slots, in order: FPCR (rounding mode, flush to
// zero, default NaN, trap enables) in the low bits of its slot.
inline constexpr std::array control_rules{
    control_rule{"FPCR"sv, 0xFFFFFFFF, true, 0, "changes FPCR"sv},
};

// The caller's stack begins right at the stack pointer at entry: no return address is pushed.
inline constexpr std::size_t stack_watch_offset = 0;
// None of the watched words is an argument's slot.
inline constexpr std::size_t watched_argument_words = 0;
inline constexpr std::string_view stack_watch_from = "above the stack pointer at entry"sv;
