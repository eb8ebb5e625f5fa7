#include "arm_access.h"

namespace {

memory_access read_if(bool load) {
    return load ? memory_access::read : memory_access::write;
}

} // namespace

memory_access arm_instruction_access(std::uint32_t instruction) {
    if ((instruction >> 24) == 0xF4) { // NEON element and structure loads and stores
        return read_if((instruction & (1U << 21)) != 0);
    }
    if ((instruction & 0x0E1000F0) == 0x000000D0) { // LDRD
        return memory_access::read;
    }
    return read_if((instruction & (1U << 20)) != 0);
}

memory_access thumb_instruction_access(std::uint16_t first_halfword) {
    const unsigned first = first_halfword;
    if ((first >> 11) >= 0b11101) { // the first halfword of a 32-bit instruction
        const bool neon_elements = (first & 0xFF10) == 0xF900;
        return read_if((first & (neon_elements ? 0x20 : 0x10)) != 0);
    }
    if ((first >> 12) == 0b0101) { // a register offset: STR, STRH and STRB store
        return read_if(((first >> 9) & 0x7) > 2);
    }
    return read_if((first & 0x800) != 0);
}
