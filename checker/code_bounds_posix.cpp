// Where a compiled function starts, as the program's own symbol table says.
#include "code_symbols.h"
#include "platform.h"

std::optional<std::uintptr_t> function_start(std::uintptr_t instruction) {
    const auto symbol = symbol_containing(instruction);
    if (symbol && symbol->kind == program_symbol::kind::function) {
        return symbol->address;
    }
    return std::nullopt;
}
