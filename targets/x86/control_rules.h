// Included by the x86 conventions' descriptions: the control state that every x86 calling
// convention asks a routine to leave as it found it, the same for 32 and 64 bits.
#pragma once

#include "control_slots.h"

#include <algorithm>
#include <array>

// call_check::control_before and control_after's slots, each at the index control_slots.h gives
// it, where the x86 trampolines fill it. MXCSR and the x87 control word each fill the low bits of
// a slot; the x87 stack is the tag word (all ones: every register empty); the two flags are bits
// of the one flags register value that both of their slots hold.
inline constexpr std::array<control_rule, X86_CONTROL_SLOTS> control_rules = [] {
    std::array<control_rule, X86_CONTROL_SLOTS> rules{};
    rules[X86_CONTROL_MXCSR] = {"MXCSR's control bits"sv, 0xFFC0, true, 0,
                                "changes MXCSR's control bits"sv};
    rules[X86_CONTROL_X87_CONTROL] = {"the x87 control word"sv, 0x1F3F, true, 0,
                                      "changes the x87 control word"sv};
    rules[X86_CONTROL_X87_TAGS] = {"the x87 stack"sv, 0xFFFF, false, 0xFFFF,
                                   "leaves a value on the x87 stack"sv};
    rules[X86_CONTROL_DIRECTION] = {"the direction flag"sv, X86_DIRECTION_FLAG, false, 0,
                                    "returns with the direction flag set"sv};
    rules[X86_CONTROL_ALIGNMENT_CHECK] = {"the alignment-check flag"sv, X86_ALIGNMENT_CHECK_FLAG,
                                          false, 0, "returns with the alignment-check flag set"sv};
    return rules;
}();

// Every slot the trampolines fill has its rule.
static_assert(std::ranges::none_of(control_rules, [](const control_rule& rule) {
    return rule.name.empty() || rule.broken.empty();
}));
