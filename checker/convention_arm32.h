// Included by convention.h: 32-bit ARM hard-float (AAPCS), as trampoline_arm32.S checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "ARM AAPCS (hard-float)"sv;

// call_check::kept_loaded's slots, in order. Each core register takes the low half of its slot;
// a d register is 64 bits and fills two slots, its low word first, and is named in both.
inline constexpr std::array kept_registers{"r4"sv,  "r5"sv,  "r6"sv,  "r7"sv,  "r8"sv,  "r9"sv,
                                           "r10"sv, "r11"sv, "d8"sv,  "d8"sv,  "d9"sv,  "d9"sv,
                                           "d10"sv, "d10"sv, "d11"sv, "d11"sv, "d12"sv, "d12"sv,
                                           "d13"sv, "d13"sv, "d14"sv, "d14"sv, "d15"sv, "d15"sv};

// call_check::control_before and control_after's slots, in order: FPSCR in the low bits of its
// slot. Its control bits are the alternative half-precision format, default NaN, flush to zero,
// the rounding mode, the vector stride and length, and the exception trap enables; the rest are
// flags that record what the arithmetic did, the routine's to change.
inline constexpr std::array control_rules{
    control_rule{"FPSCR's control bits"sv, 0x07F79F00, true, 0, "changes FPSCR's control bits"sv},
};

// The caller's stack begins right at the stack pointer at entry: no return address is pushed.
inline constexpr std::size_t stack_watch_offset = 0;
inline constexpr std::string_view stack_watch_from = "above the stack pointer at entry"sv;
