#pragma once

// Signals in words, for the reports.

#include <string>

// "signal 9 (SIGKILL)"
std::string signal_words(int signal);

// A fault that the child's handler catches, named for what it is: "segmentation fault
// (SIGSEGV)"; any other signal as signal_words() names it.
std::string fault_words(int signal);
