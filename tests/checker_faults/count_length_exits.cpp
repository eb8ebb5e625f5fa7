// Planted fault: count_length ends the process in place of returning.
#include "text_routines.h"

#include <cstdlib>

extern "C" std::int32_t count_length(const char* /*text*/) {
    std::exit(3);
}
