// A system whose executables the checker does not read: no symbols, so the code of a routine is
// placed without them.
#include "code_symbols.h"

std::optional<program_symbol> symbol_containing(std::uintptr_t /*address*/) {
    return std::nullopt;
}

std::vector<program_symbol> symbols_around(std::uintptr_t /*start*/, std::size_t /*size*/) {
    return {};
}

std::vector<program_symbol> symbols_in_file(const char* /*path*/, std::uintptr_t /*load_bias*/) {
    return {};
}
