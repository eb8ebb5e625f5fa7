#include "mips_access.h"

memory_access mips_instruction_access(std::uint32_t instruction) {
    const std::uint32_t opcode = instruction >> 26;
    // sb, sh, swl, sw; swr; sc, swc1; sdc1.
    if ((opcode >= 0x28 && opcode <= 0x2B) || opcode == 0x2E || opcode == 0x38 || opcode == 0x39 ||
        opcode == 0x3D) {
        return memory_access::write;
    }
    // lb, lh, lwl, lw, lbu, lhu, lwr; ll, lwc1; ldc1.
    if ((opcode >= 0x20 && opcode <= 0x26) || opcode == 0x30 || opcode == 0x31 || opcode == 0x35) {
        return memory_access::read;
    }
    return memory_access::unknown;
}
