#pragma once

// What the child's fault handler reads of the processor's state at a fault. Each processor's
// folder below targets/ has its machine_<system>.cpp (machine_linux.cpp), and machine_none.cpp
// stands in where the checker knows the processor not. Both are called in the signal handler,
// on a stack of its own: they allocate nothing and call nothing that is not safe there.

#include "memory_access.h"

#include <csignal>
#include <cstdint>
#include <sys/ucontext.h>

// The address of the instruction that raised `signal`; 0 where the system does not say.
std::uintptr_t faulting_instruction(int signal, const siginfo_t& info, const ucontext_t& context);

// For a segmentation fault at `address`: whether the faulting instruction read or wrote it.
memory_access fault_access(const ucontext_t& context, std::uintptr_t address);
