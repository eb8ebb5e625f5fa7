#pragma once

// Whether a RISC-V instruction is a load or a store, by its opcode: RISC-V reports no kind of
// access at a fault, and qemu-user none either, so the instruction at the pc tells.

#include "memory_access.h"

#include <cstdint>

// `instruction` holds the instruction's first 16 bits in its low half, and the next 16 in its high
// half where the low two bits say it is 32 bits long (a compressed one leaves them unread).
// Unknown for an instruction that is neither a load nor a store.
memory_access riscv_instruction_access(std::uint32_t instruction);
