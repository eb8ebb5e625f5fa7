#pragma once

// The kind of access of an x86 page fault, from the error code the processor pushes for it,
// which Linux hands on in the signal's context (REG_ERR).

#include "memory_access.h"

#include <cstdint>

memory_access page_fault_access(std::uint64_t error_code);
