#pragma once

// The names of system calls by their numbers, on the processors whose system calls the checker
// stops (x86-64 and i386 Linux).

#include <cstdint>
#include <string>

// Set in the number of a call that an x86-64 routine made through int $0x80, which takes the
// numbers of i386.
inline constexpr std::uint64_t i386_numbering = std::uint64_t{1} << 32;

// "openat"; "system call 123" for a number the table does not hold.
std::string system_call_name(std::uint64_t number);
