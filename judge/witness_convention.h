#pragma once

// What the judge needs of a calling convention to make a call from outside: which registers it
// sets and reads, by the names inferior.h's read_register and write_register take. Each target's
// table is witness.h in its folder below targets/.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct witness_convention {
    unsigned word_bytes;                        // 4 or 8
    std::string_view pc;
    std::string_view stack_pointer;
    std::span<const std::string_view> arguments; // in order; empty: all on the stack
    std::string_view result;
    std::optional<std::string_view> also_result; // m68k: a pointer is given back in a0 too
    std::optional<std::string_view> link;        // the return address's register; none: pushed
    std::span<const std::string_view> kept;      // given random values, checked after the call
    std::span<const std::string_view> scratch;   // given random values, not checked
    std::span<const std::string_view> left_as_is; // the process's own values, checked (gp, tp)
    std::optional<std::string_view> routine_address; // set to the routine's address (MIPS t9)
    unsigned stack_alignment;                    // of the stack pointer at the call
    unsigned argument_home_bytes;                // reserved above the arguments (MIPS o32: 16)
    unsigned thumb_state_bit;                    // arm32: the CPSR bit for Thumb code, else 0
    std::string_view status_register;            // arm32: "cpsr", else empty
};
