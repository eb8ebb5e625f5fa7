// Included by convention.h: 32-bit MIPS o32, as trampoline.S beside it checks it.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "MIPS o32"sv;

// call_check::kept_loaded's slots, in order, one 32-bit register each. o32 keeps the doubles
// f20, f22 to f30; in the FPU's 32-bit mode, the one this build's o32 programs run in, each is a
// pair of 32-bit registers (f20 and f21, and so on), so all twelve from f20 to f31 are kept. gp
// is not among them: o32 position-independent code works it out afresh in each routine that
// needs it, and the caller reloads its own after a call.
inline constexpr std::array kept_registers{"s0"sv,  "s1"sv,  "s2"sv,  "s3"sv,  "s4"sv,  "s5"sv,
                                           "s6"sv,  "s7"sv,  "fp"sv,  "f20"sv, "f21"sv, "f22"sv,
                                           "f23"sv, "f24"sv, "f25"sv, "f26"sv, "f27"sv, "f28"sv,
                                           "f29"sv, "f30"sv, "f31"sv};

// call_check::scratch's first slots, those of the general registers, in order; and where the
// routine finds its first and its second argument. A fault on an address near the random value
// a scratch slot put in a register names that register.
inline constexpr std::array scratch_registers{"at"sv, "v0"sv, "v1"sv, "a2"sv, "a3"sv,
                                              "t0"sv, "t1"sv, "t2"sv, "t3"sv, "t4"sv,
                                              "t5"sv, "t6"sv, "t7"sv, "t8"sv, "gp"sv};
inline constexpr std::array argument_places{"a0"sv, "a1"sv};
// A register the routine must set itself before it uses it, and the words for a use unset.
inline constexpr std::array register_hints{
    register_hint{"gp"sv, "uses gp, which it did not set (.cpload $t9)"sv}};

// call_check::control_before and control_after's slots, in order: FCSR in the low bits of its
// slot, of which the rounding mode, the exception enables and flush-to-zero (FS) are the
// caller's; the flags, causes and condition codes a routine may change.
inline constexpr std::array control_rules{
    control_rule{"FCSR's control bits"sv, 0x01000F83, true, 0, "changes FCSR's control bits"sv},
};

// The 16 bytes above the stack pointer at entry are the routine's own, for its argument
// registers; the caller's words begin above them.
inline constexpr std::size_t stack_watch_offset = 16;
// None of the watched words is an argument's slot.
inline constexpr std::size_t watched_argument_words = 0;
inline constexpr std::string_view stack_watch_from = "above the stack pointer at entry"sv;
