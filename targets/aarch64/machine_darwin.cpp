// macOS reports no kind of access cheaply: a fault is reported with the instruction alone.
#include "machine.h"

std::uintptr_t faulting_instruction(int /*signal*/, const siginfo_t& /*info*/,
                                    const ucontext_t& context) {
    return static_cast<std::uintptr_t>(context.uc_mcontext->__ss.__pc);
}

memory_access fault_access(const ucontext_t& /*context*/, std::uintptr_t /*address*/) {
    return memory_access::unknown;
}
