#pragma once

// What the calling convention asks of a routine, judged from what the trampoline saw of one
// call: the registers it must keep, the caller's stack, the control state, the stack pointer.

#include "call_check.h"
#include "calls.h"

#include <cstddef>
#include <cstdint>

// Values no routine could guess, yet the same for the same call every time, so that a call run
// again by hand repeats what the check saw.
class random_values {
  public:
    random_values(std::size_t row, std::size_t call);
    std::uint64_t next();

  private:
    std::uint64_t state_;
};

// Fills the registers and stack words the trampoline loads with fresh values.
void load_call_check(call_check& check, random_values& random);

// The first rule of the convention the call broke, in words; empty when it kept them all.
// `arguments` is how many the routine takes.
fault convention_fault(const call_check& check, std::size_t arguments);
