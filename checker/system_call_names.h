#pragma once

// The names of system calls by their numbers, on the processors whose system calls the checker
// stops (x86-64 and i386 Linux).

#include <cstdint>
#include <string>

// "openat"; "system call 123" for a number the table does not hold.
std::string system_call_name(std::uint64_t number);
