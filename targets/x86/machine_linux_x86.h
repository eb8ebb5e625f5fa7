#pragma once

// What the two x86 targets' machine_linux.cpp share: they differ only in the name of the
// instruction pointer's register.

#include "machine.h"
#include "page_fault_access.h"

#include <cstdint>

// After int3 the instruction pointer is already past it.
inline std::uintptr_t x86_faulting_instruction(int signal, const siginfo_t& info,
                                               std::uintptr_t instruction_pointer) {
    if (signal == SIGTRAP && info.si_code == SI_KERNEL && instruction_pointer != 0) {
        return instruction_pointer - 1;
    }
    return instruction_pointer;
}

inline memory_access x86_fault_access(const ucontext_t& context) {
    return page_fault_access(static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_ERR]));
}
