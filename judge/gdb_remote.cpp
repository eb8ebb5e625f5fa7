// Stands in until the emulated judge is built: every emulated target cannot be run yet.
#include "inferior.h"

started_inferior start_emulated(const std::string& /*emulator*/, const std::string& /*program*/) {
    return {nullptr, "", "the emulated judge is not built yet"};
}
