#pragma once

// x86-64 System V, for calls the judge makes from outside: arguments in registers, the return
// address pushed, rbx, rbp and r12 to r15 kept.

#include "witness_convention.h"

#include <array>
#include <string_view>

namespace x86_64_sysv_witness {
inline constexpr std::array<std::string_view, 6> arguments{"rdi", "rsi", "rdx", "rcx", "r8", "r9"};
inline constexpr std::array<std::string_view, 6> kept{"rbx", "rbp", "r12", "r13", "r14", "r15"};
inline constexpr std::array<std::string_view, 9> scratch{"rax", "rcx", "rdx", "rsi", "rdi",
                                                         "r8",  "r9",  "r10", "r11"};
} // namespace x86_64_sysv_witness

inline constexpr witness_convention witness{
    .word_bytes = 8,
    .pc = "rip",
    .stack_pointer = "rsp",
    .arguments = x86_64_sysv_witness::arguments,
    .result = "rax",
    .also_result = std::nullopt,
    .link = std::nullopt,
    .kept = x86_64_sysv_witness::kept,
    .scratch = x86_64_sysv_witness::scratch,
    .left_as_is = {},
    .routine_address = std::nullopt,
    .stack_alignment = 16,
    .argument_home_bytes = 0,
    .thumb_state_bit = 0,
    .status_register = "",
};
