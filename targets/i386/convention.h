// Included by convention.h: i386 System V (cdecl), as trampoline.S beside it checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "i386 System V (cdecl)"sv;

// call_check::kept_loaded's slots, in order. Each register takes the low half of its slot; the
// trampoline clears the high half of kept_loaded and stack_loaded, so that both sides of a
// comparison show only what the 32-bit register or stack word held.
inline constexpr std::array kept_registers{"ebx"sv, "esi"sv, "edi"sv, "ebp"sv};

// call_check::scratch's first slots, those of the general registers, in order; and where the
// routine finds its first and its second argument. A fault on an address near the random value
// a scratch slot put in a register names that register.
inline constexpr std::array scratch_registers{"eax"sv, "ecx"sv, "edx"sv};
inline constexpr std::array argument_places{"4(%esp)"sv, "8(%esp)"sv};
inline constexpr std::array<register_hint, 0> register_hints{};

// call_check::control_before and control_after's slots: those of every x86 convention.
#include "../x86/control_rules.h"

// Above the return address lie the arguments, which a cdecl routine owns and may write, and
// above them its caller's words, as a compiler uses them: the watch starts right above the first
// argument, at the second's slot, which a routine of two arguments owns (its word is not judged)
// and a routine of one must leave alone.
inline constexpr std::size_t stack_watch_offset = 8;
inline constexpr std::size_t watched_argument_words = 1;
inline constexpr std::string_view stack_watch_from = "above the stack pointer at entry"sv;
