// Linked on a user's routines only for the map the linker writes of the link, which names the
// file each routine was taken from; it is never run. Its table refers to every routine of the
// list, so that the link takes each from the user's objects or else from the project's; the
// table has external linkage, so that no optimisation leaves it out.
#include "text_routines.h"

using any_function = void (*)();
extern const any_function routine_origins_probe_table[];
const any_function routine_origins_probe_table[] = {
#define ROUTINE(name, ...) reinterpret_cast<any_function>(&name),
#include "routine_list.def"
#undef ROUTINE
};

int main() {}
