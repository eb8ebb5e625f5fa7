// RISC-V reports no kind of access at a fault, nor does qemu-user: the instruction at the pc
// tells whether it was a load or a store.
#include "machine.h"
#include "riscv_access.h"

#include <cstring>

std::uintptr_t faulting_instruction(int /*signal*/, const siginfo_t& /*info*/,
                                    const ucontext_t& context) {
    return static_cast<std::uintptr_t>(context.uc_mcontext.__gregs[REG_PC]);
}

// An instruction fetched from the address that faulted cannot be read at all, nor one whose
// second half lies there.
memory_access fault_access(const ucontext_t& context, std::uintptr_t address) {
    const auto pc = static_cast<std::uintptr_t>(context.uc_mcontext.__gregs[REG_PC]);
    if (address >= pc && address - pc < 4) {
        return memory_access::unknown;
    }
    std::uint16_t first = 0;
    std::memcpy(&first, reinterpret_cast<const void*>(pc), // NOLINT(performance-no-int-to-ptr)
                sizeof first);
    std::uint32_t instruction = first;
    if ((first & 0x3) == 0x3) {
        std::uint16_t second = 0;
        std::memcpy(&second,
                    reinterpret_cast<const void*>(pc + 2), // NOLINT(performance-no-int-to-ptr)
                    sizeof second);
        instruction |= std::uint32_t{second} << 16;
    }
    return riscv_instruction_access(instruction);
}
