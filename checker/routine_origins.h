#pragma once

#include <string_view>

// Where the routine named came from, as the build found out from the link: the file of yours
// that defines it, "the project's C++ version (your files do not define it)", or empty when the
// build is on the project's own routines.
std::string_view routine_origin(std::string_view routine);
