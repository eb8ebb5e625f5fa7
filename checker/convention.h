#pragma once

// What the checker knows of the target's calling convention: the names of the registers a
// routine must keep, the control state it must keep or leave clear, and where the caller's stack
// begins. Each convention that has a trampoline describes itself in convention.h in its folder of
// targets/, which the build includes as CALLING_CONVENTION_HEADER; convention_none.h stands for
// the rest.

#include <cstddef>
#include <cstdint>
#include <string_view>

// One slot of call_check's control_before and control_after.
struct control_rule {
    std::string_view name;   // in words: "MXCSR's control bits", "the direction flag"
    std::uint64_t mask;      // the bits of the slot that count
    bool kept;               // true: as before the call; false: equal to `required`
    std::uint64_t required;  // when not kept: what the masked bits must be after the call
    std::string_view broken; // the fault in words: "returns with the direction flag set"
};

// A register the convention leaves to the routine to set before it uses it (MIPS's gp), and
// the fault, in words, of a use of it unset.
struct register_hint {
    std::string_view name;
    std::string_view unset;
};

using namespace std::string_view_literals;

#include CALLING_CONVENTION_HEADER
