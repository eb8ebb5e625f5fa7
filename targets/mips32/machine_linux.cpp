#include "machine.h"
#include "mips_access.h"

#include <cstring>

std::uintptr_t faulting_instruction(int /*signal*/, const siginfo_t& /*info*/,
                                    const ucontext_t& context) {
    return static_cast<std::uintptr_t>(context.uc_mcontext.pc);
}

// The instruction tells. A fault in a branch's delay slot is reported at the branch, so the
// instruction after it is read where the first is neither a load nor a store; an instruction
// fetched from the address that faulted cannot be read at all.
memory_access fault_access(const ucontext_t& context, std::uintptr_t address) {
    const auto pc = static_cast<std::uintptr_t>(context.uc_mcontext.pc);
    for (std::uintptr_t at = pc; at <= pc + 4; at += 4) {
        if (at == address) {
            return memory_access::unknown;
        }
        std::uint32_t instruction = 0;
        std::memcpy(&instruction,
                    reinterpret_cast<const void*>(at), // NOLINT(performance-no-int-to-ptr)
                    sizeof instruction);
        if (const memory_access access = mips_instruction_access(instruction);
            access != memory_access::unknown) {
            return access;
        }
    }
    return memory_access::unknown;
}
