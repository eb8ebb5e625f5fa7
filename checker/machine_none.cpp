// A processor or a system whose state the checker does not read: a fault is reported without
// the instruction's address and without the kind of access.
#include "machine.h"

std::uintptr_t faulting_instruction(int /*signal*/, const siginfo_t& /*info*/,
                                    const ucontext_t& /*context*/) {
    return 0;
}

memory_access fault_access(const ucontext_t& /*context*/, std::uintptr_t /*address*/) {
    return memory_access::unknown;
}
