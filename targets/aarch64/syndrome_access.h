#pragma once

// The kind of access of an AArch64 data abort, from its exception syndrome (ESR_EL1), which
// Linux hands on in a record of the signal's context.

#include "memory_access.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The syndrome in the records that follow the general registers in the signal's context
// (uc_mcontext.__reserved): each record starts with a 32-bit magic number and its 32-bit size,
// the syndrome's record is magic 0x45535201 with the syndrome after them; a zero magic ends
// the records. None where no such record comes before the end or a broken record.
std::optional<std::uint64_t> exception_syndrome(const unsigned char* records, std::size_t size);

// A data abort's syndrome says read or write by its WnR bit; any other exception is no data
// access (an instruction abort among them).
memory_access data_abort_access(std::uint64_t syndrome);

// Whether an AArch64 instruction is a load or a store, from its encoding, where no syndrome is
// handed on (qemu-user's signal context holds none): a read-modify-write (ldadd, swp) writes.
// Unknown for an instruction that is neither.
memory_access aarch64_instruction_access(std::uint32_t instruction);
