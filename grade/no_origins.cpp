#include "routine_origins.h"

// A graded submission's routines are all its own or missing; the grade names their files itself.
std::string_view routine_origin(std::string_view /*routine*/) {
    return {};
}
