#include "machine.h"
#include "syndrome_access.h"

#include <cstring>

std::uintptr_t faulting_instruction(int /*signal*/, const siginfo_t& /*info*/,
                                    const ucontext_t& context) {
    return static_cast<std::uintptr_t>(context.uc_mcontext.pc);
}

// The syndrome tells where the system hands it on; else the instruction at the pc, unless that
// was fetched from the address that faulted and cannot be read.
memory_access fault_access(const ucontext_t& context, std::uintptr_t address) {
    const auto syndrome =
        exception_syndrome(context.uc_mcontext.__reserved, sizeof context.uc_mcontext.__reserved);
    if (syndrome) {
        return data_abort_access(*syndrome);
    }
    const auto pc = static_cast<std::uintptr_t>(context.uc_mcontext.pc);
    if (address >= pc && address - pc < 4) {
        return memory_access::unknown;
    }
    std::uint32_t instruction = 0;
    std::memcpy(&instruction,
                reinterpret_cast<const void*>(pc), // NOLINT(performance-no-int-to-ptr)
                sizeof instruction);
    return aarch64_instruction_access(instruction);
}
