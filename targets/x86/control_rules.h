// Included by the x86 conventions' descriptions: the control state that every x86 calling
// convention asks a routine to leave as it found it, the same for 32 and 64 bits.
#pragma once

#include <array>

// call_check::control_before and control_after's slots, in order, as the x86 trampolines fill
// them. MXCSR and the x87 control word each fill the low bits of a slot; the x87 stack is the tag
// word (all ones: every register empty); the two flags are bits of the one flags register value
// that both of their slots hold.
inline constexpr std::array control_rules{
    control_rule{"MXCSR's control bits", 0xFFC0, true, 0, "changes MXCSR's control bits"sv},
    control_rule{"the x87 control word", 0x1F3F, true, 0, "changes the x87 control word"sv},
    control_rule{"the x87 stack", 0xFFFF, false, 0xFFFF, "leaves a value on the x87 stack"sv},
    control_rule{"the direction flag", 1U << 10, false, 0, "returns with the direction flag set"sv},
    control_rule{"the alignment-check flag", 1U << 18, false, 0,
                 "returns with the alignment-check flag set"sv},
};
