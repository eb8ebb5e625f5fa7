/*
 * Hands the signal's context to the helpers shared by x86 targets; only reading the instruction
 * pointer, EIP, is done here.
 */
#include "../x86/machine_linux_x86.h"

std::uintptr_t faulting_instruction(int signal, const siginfo_t& info, const ucontext_t& context) {
    return x86_faulting_instruction(
        signal, info, static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_EIP]));
}

memory_access fault_access(const ucontext_t& context, std::uintptr_t /*address*/) {
    return x86_fault_access(context);
}
