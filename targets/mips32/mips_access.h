#pragma once

// Whether a MIPS32 instruction is a load or a store, by its major opcode: MIPS reports no kind
// of access of its own at a fault.

#include "memory_access.h"

#include <cstdint>

// Unknown for an instruction that is neither.
memory_access mips_instruction_access(std::uint32_t instruction);
