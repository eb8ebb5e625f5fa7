// checked_call where no trampoline exists for the target (another processor, or MSVC, which
// builds no GNU assembly): it calls the routine directly and reports every register kept, so
// that the rest of the checks still run.
#include "call_check.h"
#include "text_routines.h"

#include <algorithm>
#include <iterator>

extern "C" std::uintptr_t checked_call(call_check* check, const void* routine, std::uintptr_t first,
                                       std::uintptr_t second) {
    std::copy(std::begin(check->loaded), std::end(check->loaded), std::begin(check->found));
    check->stack_moved = 0;
    check->flags_after = 0;
    // Each routine called with its own type: a call through any other type is undefined.
    // The arguments arrive as integers, as the trampolines take them.
    auto* text = reinterpret_cast<char*>(first); // NOLINT(performance-no-int-to-ptr)
    if (routine == reinterpret_cast<const void*>(&count_length)) {
        return static_cast<std::uint32_t>(count_length(text));
    }
    if (routine == reinterpret_cast<const void*>(&copy_into)) {
        copy_into(text, reinterpret_cast<const char*>(second)); // NOLINT(performance-no-int-to-ptr)
        return 0;
    }
    if (routine == reinterpret_cast<const void*>(&upper_to_scratch)) {
        return reinterpret_cast<std::uintptr_t>(upper_to_scratch(text));
    }
    upper_in_place(text);
    return 0;
}
