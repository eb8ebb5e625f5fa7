#pragma once

// i386 System V (cdecl), for calls the judge makes from outside: every argument on the stack,
// above the pushed return address; ebx, esi, edi and ebp kept.

#include "witness_convention.h"

#include <array>
#include <string_view>

namespace i386_witness {
inline constexpr std::array<std::string_view, 4> kept{"ebx", "esi", "edi", "ebp"};
inline constexpr std::array<std::string_view, 3> scratch{"eax", "ecx", "edx"};
} // namespace i386_witness

inline constexpr witness_convention witness{
    .word_bytes = 4,
    .pc = "eip",
    .stack_pointer = "esp",
    .arguments = {},
    .result = "eax",
    .also_result = std::nullopt,
    .link = std::nullopt,
    .kept = i386_witness::kept,
    .scratch = i386_witness::scratch,
    .left_as_is = {},
    .routine_address = std::nullopt,
    .stack_alignment = 16,
    .argument_home_bytes = 0,
    .thumb_state_bit = 0,
    .status_register = "",
};
