// Where a compiled function starts, as the unwind tables say.
#include "platform.h"

#if defined(__linux__) && !defined(__arm__)
// The unwinder's own look-up of a function's frame description, which every GNU/Linux program
// has (libgcc, or the unwinder clang links), though no header declares it; `func` is where the
// function starts.
extern "C" {
struct dwarf_eh_bases { // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    void* tbase;        // cppcheck-suppress unusedStructMember ; filled in by the unwinder
    void* dbase;        // cppcheck-suppress unusedStructMember
    void* func;
};
const void* _Unwind_Find_FDE( // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    void* instruction, dwarf_eh_bases* bases);
}
#endif

std::optional<std::uintptr_t> function_start(std::uintptr_t instruction) {
#if defined(__linux__) && !defined(__arm__)
    dwarf_eh_bases bases{};
    if (_Unwind_Find_FDE(reinterpret_cast<void*>(instruction), // NOLINT(performance-no-int-to-ptr)
                         &bases) != nullptr) {
        return reinterpret_cast<std::uintptr_t>(bases.func);
    }
#else
    static_cast<void>(instruction);
#endif
    return std::nullopt;
}
