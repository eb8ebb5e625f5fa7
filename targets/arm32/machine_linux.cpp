#include "arm_access.h"
#include "machine.h"

#include <cstring>

std::uintptr_t faulting_instruction(int /*signal*/, const siginfo_t& /*info*/,
                                    const ucontext_t& context) {
    return static_cast<std::uintptr_t>(context.uc_mcontext.arm_pc);
}

// The kernel's fault status does not reach every program (qemu-user leaves it out), but the
// instruction tells, unless it is the one that could not be fetched.
memory_access fault_access(const ucontext_t& context, std::uintptr_t address) {
    const auto instruction = static_cast<std::uintptr_t>(context.uc_mcontext.arm_pc);
    if (address - instruction < 4) {
        return memory_access::unknown;
    }
    const auto* const code =
        reinterpret_cast<const void*>(instruction); // NOLINT(performance-no-int-to-ptr)
    const bool thumb = (context.uc_mcontext.arm_cpsr & (1U << 5)) != 0;
    if (thumb) {
        std::uint16_t first_halfword = 0;
        std::memcpy(&first_halfword, code, sizeof first_halfword);
        return thumb_instruction_access(first_halfword);
    }
    std::uint32_t word = 0;
    std::memcpy(&word, code, sizeof word);
    return arm_instruction_access(word);
}
