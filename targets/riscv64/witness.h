#pragma once

// RISC-V 64 (LP64D), for calls the judge makes from outside, by the names of qemu's target
// description, which calls s0 "fp": arguments in a0 to a7, the result in a0, s0 to s11 kept, the
// return address in ra; gp and tp are the process's own and must come back as they were.

#include "witness_convention.h"

#include <array>
#include <string_view>

namespace riscv64_witness {
inline constexpr std::array<std::string_view, 8> arguments{"a0", "a1", "a2", "a3",
                                                           "a4", "a5", "a6", "a7"};
inline constexpr std::array<std::string_view, 12> kept{"fp", "s1", "s2", "s3", "s4",  "s5",
                                                       "s6", "s7", "s8", "s9", "s10", "s11"};
inline constexpr std::array<std::string_view, 13> scratch{"a2", "a3", "a4", "a5", "a6", "a7", "t0",
                                                          "t1", "t2", "t3", "t4", "t5", "t6"};
inline constexpr std::array<std::string_view, 2> left_as_is{"gp", "tp"};
} // namespace riscv64_witness

inline constexpr witness_convention witness{
    .word_bytes = 8,
    .pc = "pc",
    .stack_pointer = "sp",
    .arguments = riscv64_witness::arguments,
    .result = "a0",
    .also_result = std::nullopt,
    .link = "ra",
    .kept = riscv64_witness::kept,
    .scratch = riscv64_witness::scratch,
    .left_as_is = riscv64_witness::left_as_is,
    .routine_address = std::nullopt,
    .stack_alignment = 16,
    .argument_home_bytes = 0,
    .thumb_state_bit = 0,
    .status_register = "",
};
