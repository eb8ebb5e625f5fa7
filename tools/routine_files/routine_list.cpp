/*
 * Builds the list by expanding each ROUTINE entry of routine_list.def into its name as a string.
 */
#include "routine_list.h"

namespace routine_files {

std::vector<std::string> project_routines() {
    return {
#define ROUTINE(name, ...) #name,
#include "routine_list.def"
#undef ROUTINE
    };
}

} // namespace routine_files
