#pragma once

// Whether a 32-bit ARM load or store reads or writes, from its encoding. Every such encoding
// has a bit that tells a load from a store: bit 20 of an ARM instruction, bit 11 of most 16-bit
// Thumb ones and bit 4 of the first halfword of a 32-bit Thumb one. The NEON element and
// structure loads and stores keep it one bit higher, and LDRD is a load with it clear. Asked
// only of an instruction that faulted on data, so neither tells an instruction that touches no
// memory: that gives whatever its bit says.

#include "memory_access.h"

#include <cstdint>

memory_access arm_instruction_access(std::uint32_t instruction);

// `first_halfword` is the whole of a 16-bit Thumb instruction, or the first half of a 32-bit one.
memory_access thumb_instruction_access(std::uint16_t first_halfword);
