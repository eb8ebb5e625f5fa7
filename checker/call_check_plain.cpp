// checked_call where no trampoline exists for the target (another processor, or MSVC, which
// builds no GNU assembly): it calls the routine directly and reports every register, stack word
// and control state kept, so that the rest of the checks still run.
#include "call_check.h"
#include "text_routines.h"

#include <algorithm>
#include <iterator>

extern "C" std::uintptr_t checked_call(call_check* check, const void* routine, std::uintptr_t first,
                                       std::uintptr_t second) {
    std::copy(std::begin(check->kept_loaded), std::end(check->kept_loaded),
              std::begin(check->kept_found));
    std::copy(std::begin(check->stack_loaded), std::end(check->stack_loaded),
              std::begin(check->stack_found));
    std::fill(std::begin(check->control_before), std::end(check->control_before), 0);
    std::fill(std::begin(check->control_after), std::end(check->control_after), 0);
    check->stack_moved = 0;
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
