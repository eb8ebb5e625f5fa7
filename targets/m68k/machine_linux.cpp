#include "machine.h"

// After a trap instruction (trap #0 to #15, 2 bytes long) the pc is already past it.
std::uintptr_t faulting_instruction(int signal, const siginfo_t& info, const ucontext_t& context) {
    const auto pc = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[R_PC]);
    if ((signal == SIGILL && info.si_code == ILL_ILLTRP) ||
        (signal == SIGTRAP && info.si_code == TRAP_BRKPT)) {
        return pc - 2;
    }
    return pc;
}

// The system does not say whether a fault read or wrote.
memory_access fault_access(const ucontext_t& /*context*/, std::uintptr_t /*address*/) {
    return memory_access::unknown;
}
