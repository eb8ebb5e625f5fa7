#include "machine.h"
#include "syndrome_access.h"

std::uintptr_t faulting_instruction(int /*signal*/, const siginfo_t& /*info*/,
                                    const ucontext_t& context) {
    return static_cast<std::uintptr_t>(context.uc_mcontext.pc);
}

memory_access fault_access(const ucontext_t& context, std::uintptr_t /*address*/) {
    const auto syndrome =
        exception_syndrome(context.uc_mcontext.__reserved, sizeof context.uc_mcontext.__reserved);
    return syndrome ? data_abort_access(*syndrome) : memory_access::unknown;
}
