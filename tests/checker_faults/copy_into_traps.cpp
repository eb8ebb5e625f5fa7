// Planted fault: copy_into runs an instruction that always traps.
#include "text_routines.h"

extern "C" void copy_into(char* /*destination*/, const char* /*source*/) {
    __builtin_trap();
}
