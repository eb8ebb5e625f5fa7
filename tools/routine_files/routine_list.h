#pragma once

#include <string>
#include <vector>

namespace routine_files {

// The routines' names, in the order of routines/routine_list.def.
std::vector<std::string> project_routines();

} // namespace routine_files
