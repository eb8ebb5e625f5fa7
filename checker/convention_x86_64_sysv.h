// Included by convention.h: x86-64 System V, as trampoline_x86_64_sysv.S checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "x86-64 System V"sv;

// call_check::kept_loaded's slots, in order.
inline constexpr std::array kept_registers{"rbx"sv, "rbp"sv, "r12"sv, "r13"sv, "r14"sv, "r15"sv};

// call_check::control_before and control_after's slots, in order. MXCSR and the x87 control
// word each fill the low bits of a slot; the x87 stack is the tag word (all ones: every register
// empty); the two flags are bits of the one RFLAGS value that both of their slots hold.
inline constexpr std::array control_rules{
    control_rule{"MXCSR's control bits", 0xFFC0, true, 0, "changes MXCSR's control bits"sv},
    control_rule{"the x87 control word", 0x1F3F, true, 0, "changes the x87 control word"sv},
    control_rule{"the x87 stack", 0xFFFF, false, 0xFFFF, "leaves a value on the x87 stack"sv},
    control_rule{"the direction flag", 1U << 10, false, 0, "returns with the direction flag set"sv},
    control_rule{"the alignment-check flag", 1U << 18, false, 0,
                 "returns with the alignment-check flag set"sv},
};

// The first word of the caller's stack that a routine must not write, as an offset from the
// stack pointer at the routine's entry, and how a report names the place of a word: "<offset>
// bytes <stack_watch_from>".
inline constexpr std::size_t stack_watch_offset = 8;
// None of the watched words is an argument's slot.
inline constexpr std::size_t watched_argument_words = 0;
inline constexpr std::string_view stack_watch_from =
    "above the stack pointer at entry, past the return address"sv;
