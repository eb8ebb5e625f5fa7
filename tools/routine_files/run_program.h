#pragma once

#include <string>
#include <vector>

namespace routine_files {

struct ProgramOutput {
    int status = 0;
    std::string out;
    std::string err;
};

// Runs a program (ARGUMENTS[0], looked for on PATH when it names no folder) with the arguments
// as they are, through no shell, and gives back its exit status and what it wrote. Throws
// std::runtime_error when it cannot be started.
ProgramOutput run_program(const std::vector<std::string>& arguments);

} // namespace routine_files
