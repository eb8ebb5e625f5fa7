#pragma once

// 32-bit ARM (AAPCS), for calls the judge makes from outside, by the names of qemu's target
// description: arguments in r0 to r3, the result in r0, r4 to r11 kept, the return address in lr.
// A routine at an odd address is Thumb code, entered with CPSR's T bit set.

#include "witness_convention.h"

#include <array>
#include <string_view>

namespace arm32_witness {
inline constexpr std::array<std::string_view, 4> arguments{"r0", "r1", "r2", "r3"};
inline constexpr std::array<std::string_view, 8> kept{"r4", "r5", "r6",  "r7",
                                                      "r8", "r9", "r10", "r11"};
inline constexpr std::array<std::string_view, 3> scratch{"r2", "r3", "r12"};
} // namespace arm32_witness

inline constexpr witness_convention witness{
    .word_bytes = 4,
    .pc = "pc",
    .stack_pointer = "sp",
    .arguments = arm32_witness::arguments,
    .result = "r0",
    .also_result = std::nullopt,
    .link = "lr",
    .kept = arm32_witness::kept,
    .scratch = arm32_witness::scratch,
    .left_as_is = {},
    .routine_address = std::nullopt,
    .stack_alignment = 8,
    .argument_home_bytes = 0,
    .thumb_state_bit = 1u << 5,
    .status_register = "cpsr",
};
