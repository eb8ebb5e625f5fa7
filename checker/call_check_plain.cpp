// checked_call where no trampoline exists for the target (another processor, or MSVC, which
// builds no GNU assembly): it calls the routine directly and reports every register, stack word
// and control state kept, so that the rest of the checks still run.
#include "call_check.h"
#include "text_routines.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The arguments arrive as integers, as the trampolines take them.
char* as_text(std::uintptr_t argument) {
    return reinterpret_cast<char*>(argument); // NOLINT(performance-no-int-to-ptr)
}

// Each routine called with its own type: a call through any other type is undefined. One of
// these for each type a routine of the list has.
std::uintptr_t call_as(std::int32_t (*routine)(const char*), std::uintptr_t first,
                       std::uintptr_t /*second*/) {
    return static_cast<std::uint32_t>(routine(as_text(first)));
}

std::uintptr_t call_as(void (*routine)(char*, const char*), std::uintptr_t first,
                       std::uintptr_t second) {
    routine(as_text(first), as_text(second));
    return 0;
}

std::uintptr_t call_as(char* (*routine)(const char*), std::uintptr_t first,
                       std::uintptr_t /*second*/) {
    return reinterpret_cast<std::uintptr_t>(routine(as_text(first)));
}

std::uintptr_t call_as(void (*routine)(char*), std::uintptr_t first, std::uintptr_t /*second*/) {
    routine(as_text(first));
    return 0;
}

struct plain_call {
    const void* routine;
    // cppcheck-suppress unusedStructMember ; called through the table
    std::uintptr_t (*call)(std::uintptr_t first, std::uintptr_t second);
};

const std::array plain_calls{
#define ROUTINE(name, ...)                                                                         \
    plain_call{reinterpret_cast<const void*>(&(name)),                                             \
               [](std::uintptr_t first, std::uintptr_t second) {                                   \
                   return call_as(&(name), first, second);                                         \
               }},
#include "routine_list.def"
#undef ROUTINE
};

} // namespace

extern "C" std::uintptr_t checked_call(call_check* check, const void* routine, std::uintptr_t first,
                                       std::uintptr_t second) {
    std::copy(std::begin(check->kept_loaded), std::end(check->kept_loaded),
              std::begin(check->kept_found));
    std::copy(std::begin(check->stack_loaded), std::end(check->stack_loaded),
              std::begin(check->stack_found));
    std::fill(std::begin(check->control_before), std::end(check->control_before), 0);
    std::fill(std::begin(check->control_after), std::end(check->control_after), 0);
    check->stack_moved = 0;
    const auto* const found =
        std::find_if(plain_calls.begin(), plain_calls.end(),
                     [&](const plain_call& known) { return known.routine == routine; });
    return found != plain_calls.end() ? found->call(first, second) : 0;
}
