#pragma once

// AArch64 (AAPCS64), for calls the judge makes from outside, by the names of qemu's target
// description: arguments in x0 to x7, the result in x0, x19 to x29 kept, the return address in
// x30. x18, the platform register, is neither set nor checked.

#include "witness_convention.h"

#include <array>
#include <string_view>

namespace aarch64_witness {
inline constexpr std::array<std::string_view, 8> arguments{"x0", "x1", "x2", "x3",
                                                           "x4", "x5", "x6", "x7"};
inline constexpr std::array<std::string_view, 11> kept{"x19", "x20", "x21", "x22", "x23", "x24",
                                                       "x25", "x26", "x27", "x28", "x29"};
inline constexpr std::array<std::string_view, 16> scratch{"x2",  "x3",  "x4",  "x5",  "x6",  "x7",
                                                          "x8",  "x9",  "x10", "x11", "x12", "x13",
                                                          "x14", "x15", "x16", "x17"};
} // namespace aarch64_witness

inline constexpr witness_convention witness{
    .word_bytes = 8,
    .pc = "pc",
    .stack_pointer = "sp",
    .arguments = aarch64_witness::arguments,
    .result = "x0",
    .also_result = std::nullopt,
    .link = "x30",
    .kept = aarch64_witness::kept,
    .scratch = aarch64_witness::scratch,
    .left_as_is = {},
    .routine_address = std::nullopt,
    .stack_alignment = 16,
    .argument_home_bytes = 0,
    .thumb_state_bit = 0,
    .status_register = "",
};
