#pragma once

// What the calling convention asks of a routine, judged from what the trampoline saw of one
// call: the registers it must keep, the caller's stack, the control state, the stack pointer.

#include "call_check.h"
#include "calls.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Values no routine could guess, yet the same for the same call every time, so that a call run
// again by hand repeats what the check saw.
class random_values {
  public:
    random_values(std::size_t row, std::size_t call);
    std::uint64_t next();

  private:
    std::uint64_t state_;
};

// A random value as a register that holds no argument gets it: on a 64-bit processor within the
// lower half of the address space that user programs have, so that a read through it faults
// on an address the system reports (a value past that half faults with none) and so names the
// register (unset_register_fault).
std::uint64_t as_user_address(std::uint64_t value);

// Fills the registers and stack words the trampoline loads with fresh values.
void load_call_check(call_check& check, random_values& random);

// A fault at `address` named from the register the routine used, where it lies within 32 KiB of
// the random value that the trampoline put in a register holding no argument on call `index` of
// routine `row` (the call made before it to find its area, where `earlier`): "reads through a2,
// which holds no argument: the text is in a0". `verb` is "reads", "writes" or "touches memory";
// empty where the address lies near no such value.
std::string unset_register_fault(std::size_t row, std::size_t index, bool earlier,
                                 std::uintptr_t address, std::string_view verb);

// The first rule of the convention the call broke, in words; empty when it kept them all.
// `arguments` is how many the routine takes.
fault convention_fault(const call_check& check, std::size_t arguments);
