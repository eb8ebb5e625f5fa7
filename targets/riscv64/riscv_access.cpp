#include "riscv_access.h"

namespace {

memory_access compressed_access(std::uint32_t parcel) {
    const std::uint32_t quadrant = parcel & 0x3;
    const std::uint32_t funct3 = (parcel >> 13) & 0x7;
    if (quadrant == 0 || quadrant == 2) {
        // c.fld, c.lw, c.ld (c.fldsp, c.lwsp, c.ldsp in quadrant 2); c.fsd, c.sw, c.sd (and
        // their sp forms). Funct3 4 is reserved in quadrant 0 and c.jr, c.mv, c.add in 2.
        if (funct3 >= 1 && funct3 <= 3) {
            return memory_access::read;
        }
        if (funct3 >= 5) {
            return memory_access::write;
        }
    }
    return memory_access::unknown;
}

} // namespace

memory_access riscv_instruction_access(std::uint32_t instruction) {
    if ((instruction & 0x3) != 0x3) {
        return compressed_access(instruction & 0xFFFF);
    }
    switch (instruction & 0x7F) {
    case 0x03: // LOAD: lb, lh, lw, ld, lbu, lhu, lwu
    case 0x07: // LOAD-FP: flw, fld
        return memory_access::read;
    case 0x23: // STORE: sb, sh, sw, sd
    case 0x27: // STORE-FP: fsw, fsd
        return memory_access::write;
    case 0x2F: // AMO: lr only reads; sc and the read-modify-writes write
        return (instruction >> 27) == 0x02 ? memory_access::read : memory_access::write;
    default:
        return memory_access::unknown;
    }
}
