// Planted fault: count_length never returns, and never makes a system call either, as a loop
// gone wrong does.
#include "text_routines.h"

extern "C" std::int32_t count_length(const char* /*text*/) {
    volatile bool forever = true;
    while (forever) {
    }
    return 0;
}
