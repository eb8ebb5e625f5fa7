// Included by convention.h: i386 System V (cdecl), as trampoline_i386.S checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "i386 System V (cdecl)"sv;

// call_check::kept_loaded's slots, in order. Each register takes the low half of its slot; the
// trampoline clears the high half of kept_loaded and stack_loaded, so that both sides of a
// comparison show only what the 32-bit register or stack word held.
inline constexpr std::array kept_registers{"ebx"sv, "esi"sv, "edi"sv, "ebp"sv};

// call_check::control_before and control_after's slots, in order, as on x86-64: MXCSR and the
// x87 control word each fill the low bits of a slot; the x87 stack is the tag word (all ones:
// every register empty); the two flags are bits of the one EFLAGS value that both slots hold.
inline constexpr std::array control_rules{
    control_rule{"MXCSR's control bits", 0xFFC0, true, 0, "changes MXCSR's control bits"sv},
    control_rule{"the x87 control word", 0x1F3F, true, 0, "changes the x87 control word"sv},
    control_rule{"the x87 stack", 0xFFFF, false, 0xFFFF, "leaves a value on the x87 stack"sv},
    control_rule{"the direction flag", 1U << 10, false, 0, "returns with the direction flag set"sv},
    control_rule{"the alignment-check flag", 1U << 18, false, 0,
                 "returns with the alignment-check flag set"sv},
};

// Above the return address lie the arguments, which a cdecl routine owns and may write, and
// above them its caller's words, as a compiler uses them: the watch starts right above the first
// argument, at the second's slot, which a routine of two arguments owns (its word is not judged)
// and a routine of one must leave alone.
inline constexpr std::size_t stack_watch_offset = 8;
inline constexpr std::size_t watched_argument_words = 1;
inline constexpr std::string_view stack_watch_from = "above the stack pointer at entry"sv;
