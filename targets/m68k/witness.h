#pragma once

// m68k System V, for calls the judge makes from outside, by the names of qemu's target
// description (a6 is "fp", a7 "sp"): every argument on the stack above the pushed return address, the
// result in d0 and a pointer in a0 too, d2 to d7 and a2 to a6 kept.

#include "witness_convention.h"

#include <array>
#include <string_view>

namespace m68k_witness {
inline constexpr std::array<std::string_view, 11> kept{"d2", "d3", "d4", "d5", "d6", "d7",
                                                       "a2", "a3", "a4", "a5", "fp"};
inline constexpr std::array<std::string_view, 4> scratch{"d0", "d1", "a0", "a1"};
} // namespace m68k_witness

inline constexpr witness_convention witness{
    .word_bytes = 4,
    .pc = "pc",
    .stack_pointer = "sp",
    .arguments = {},
    .result = "d0",
    .also_result = "a0",
    .link = std::nullopt,
    .kept = m68k_witness::kept,
    .scratch = m68k_witness::scratch,
    .left_as_is = {},
    .routine_address = std::nullopt,
    .stack_alignment = 4,
    .argument_home_bytes = 0,
    .thumb_state_bit = 0,
    .status_register = "",
};
