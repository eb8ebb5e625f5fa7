// Included by convention.h: x86-64 Windows, as trampoline.S beside it checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "x86-64 Windows"sv;

// call_check::kept_loaded's slots, in order. An xmm register fills two slots, its low half
// first, and is named in both.
inline constexpr std::array kept_registers{
    "rbx"sv,   "rbp"sv,   "rdi"sv,   "rsi"sv,   "r12"sv,   "r13"sv,   "r14"sv,
    "r15"sv,   "xmm6"sv,  "xmm6"sv,  "xmm7"sv,  "xmm7"sv,  "xmm8"sv,  "xmm8"sv,
    "xmm9"sv,  "xmm9"sv,  "xmm10"sv, "xmm10"sv, "xmm11"sv, "xmm11"sv, "xmm12"sv,
    "xmm12"sv, "xmm13"sv, "xmm13"sv, "xmm14"sv, "xmm14"sv, "xmm15"sv, "xmm15"sv};

// call_check::scratch's first slots, those of the general registers, in order; and where the
// routine finds its first and its second argument. A fault on an address near the random value
// a scratch slot put in a register names that register.
inline constexpr std::array scratch_registers{"rax"sv, "r8"sv, "r9"sv, "r10"sv, "r11"sv};
inline constexpr std::array argument_places{"rcx"sv, "rdx"sv};
inline constexpr std::array<register_hint, 0> register_hints{};

// call_check::control_before and control_after's slots: those of every x86 convention.
#include "../x86/control_rules.h"

// As on System V, but past the 32 bytes above the return address: the routine's home space,
// its own to write.
inline constexpr std::size_t stack_watch_offset = 40;
// None of the watched words is an argument's slot.
inline constexpr std::size_t watched_argument_words = 0;
inline constexpr std::string_view stack_watch_from =
    "above the stack pointer at entry, past the home space"sv;
