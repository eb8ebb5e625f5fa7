#pragma once

// MIPS32 o32, for calls the judge makes from outside, by the o32 names the emulated inferior
// gives GDB's MIPS register numbers (qemu describes none): arguments in a0 to a3 with 16 bytes
// kept for them above the stack pointer, the result in v0, s0 to s7 and fp (s8) kept, the return
// address in ra, the routine's own address in t9. gp is scratch, as for the checker: o32
// position-independent code sets it afresh from t9, and the caller reloads its own.

#include "witness_convention.h"

#include <array>
#include <string_view>

namespace mips32_witness {
inline constexpr std::array<std::string_view, 4> arguments{"a0", "a1", "a2", "a3"};
inline constexpr std::array<std::string_view, 9> kept{"s0", "s1", "s2", "s3", "s4",
                                                      "s5", "s6", "s7", "fp"};
inline constexpr std::array<std::string_view, 15> scratch{
    "at", "v0", "v1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "gp"};
} // namespace mips32_witness

inline constexpr witness_convention witness{
    .word_bytes = 4,
    .pc = "pc",
    .stack_pointer = "sp",
    .arguments = mips32_witness::arguments,
    .result = "v0",
    .also_result = std::nullopt,
    .link = "ra",
    .kept = mips32_witness::kept,
    .scratch = mips32_witness::scratch,
    .left_as_is = {},
    .routine_address = "t9",
    .stack_alignment = 8,
    .argument_home_bytes = 16,
    .thumb_state_bit = 0,
    .status_register = "",
};
