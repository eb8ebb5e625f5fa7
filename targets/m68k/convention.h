// Included by convention.h: m68k System V, as trampoline.S beside it checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "m68k System V"sv;

// call_check::kept_loaded's slots, in order, one 32-bit register each: d2 to d7, a2 to a6 (a6
// the frame pointer, a5 the pointer to the global offset table of position-independent code),
// then fp2 to fp7, whose 80 bits fill three slots each, named in all three, as they lie in
// memory from the last slot to the first: sign and exponent over 16 zero bits, the upper and
// the lower mantissa.
inline constexpr std::array kept_registers{
    "d2"sv,  "d3"sv,  "d4"sv,  "d5"sv,  "d6"sv,  "d7"sv,  "a2"sv,  "a3"sv,  "a4"sv,  "a5"sv,
    "a6"sv,  "fp2"sv, "fp2"sv, "fp2"sv, "fp3"sv, "fp3"sv, "fp3"sv, "fp4"sv, "fp4"sv, "fp4"sv,
    "fp5"sv, "fp5"sv, "fp5"sv, "fp6"sv, "fp6"sv, "fp6"sv, "fp7"sv, "fp7"sv, "fp7"sv};

// call_check::scratch's first slots, those of the general registers, in order; and where the
// routine finds its first and its second argument. A fault on an address near the random value
// a scratch slot put in a register names that register.
inline constexpr std::array scratch_registers{"d0"sv, "d1"sv, "a0"sv, "a1"sv};
inline constexpr std::array argument_places{"4(%sp)"sv, "8(%sp)"sv};
inline constexpr std::array<register_hint, 0> register_hints{};

// call_check::control_before and control_after's slots, in order: FPCR in the low bits of its
// slot. All of it is control: the exception enables, the rounding precision and the rounding
// mode; what the arithmetic did is recorded in FPSR, the routine's to change. Then, after the
// call of a routine that gives back a pointer, a0 exclusive-or d0 (else zero): compiled code
// takes a pointer from a0, and d0 holds it too for callers that do not know the routine's type.
inline constexpr std::array control_rules{
    control_rule{"FPCR"sv, 0xFFFF, true, 0, "changes FPCR"sv},
    control_rule{"a pointer given back in both d0 and a0"sv, 0xFFFFFFFF, false, 0,
                 "gives back its pointer in d0 but another value in a0, where a caller that "
                 "knows its type takes it from"sv},
};

// Above the return address lie the arguments, which the routine owns and may write, and above
// them its caller's words, as a compiler uses them: the watch starts right above the first
// argument, at the second's slot, which a routine of two arguments owns (its word is not judged)
// and a routine of one must leave alone.
inline constexpr std::size_t stack_watch_offset = 8;
inline constexpr std::size_t watched_argument_words = 1;
inline constexpr std::string_view stack_watch_from = "above the stack pointer at entry"sv;
