#include "beside_area.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace {

using namespace std::string_view_literals;

// A name without a size that the linker, not the program, puts at a place: the start or the end
// of a section, the value of a base register. Names that begin with two underscores are the
// toolchain's own.
bool place_mark(const program_symbol& symbol) {
    constexpr std::array marks{"_end"sv,       "_edata"sv,      "_etext"sv,   "end"sv,
                               "edata"sv,      "etext"sv,       "_fbss"sv,    "_fdata"sv,
                               "_ftext"sv,     "_gp"sv,         "_gp_disp"sv, "data_start"sv,
                               "_bss_end__"sv, "_bss_start__"sv};
    return symbol.size == 0 && (symbol.name.starts_with("__") ||
                                std::find(marks.begin(), marks.end(), symbol.name) != marks.end());
}

} // namespace

free_margins free_beside(const std::vector<program_symbol>& symbols, std::uintptr_t area,
                         std::size_t size, std::size_t at_most) {
    constexpr std::uintptr_t no_end = std::numeric_limits<std::uintptr_t>::max();
    std::vector<const program_symbol*> owners;
    for (const program_symbol& symbol : symbols) {
        if (!place_mark(symbol)) {
            owners.push_back(&symbol);
        }
    }
    std::uintptr_t claimed_up_to = 0;     // the end of the nearest claim in front
    std::uintptr_t claimed_from = no_end; // the start of the nearest claim behind
    const std::uintptr_t area_end = area + size;
    for (std::size_t index = 0; index < owners.size(); ++index) {
        const program_symbol& symbol = *owners[index];
        std::uintptr_t end = symbol.address + symbol.size;
        if (symbol.size == 0) {
            const auto next = std::find_if(
                owners.begin() + static_cast<std::ptrdiff_t>(index), owners.end(),
                [&](const program_symbol* other) { return other->address > symbol.address; });
            end = next != owners.end() ? (*next)->address : no_end;
        }
        const bool own = (symbol.address <= area && end > area) ||
                         (symbol.address >= area && symbol.address < area_end);
        if (own) {
            continue;
        }
        if (end <= area) {
            claimed_up_to = std::max(claimed_up_to, end);
        } else if (symbol.address >= area_end) {
            claimed_from = std::min(claimed_from, symbol.address);
        }
    }
    return {std::min<std::uintptr_t>(at_most, area - claimed_up_to),
            std::min<std::uintptr_t>(at_most, claimed_from - area_end)};
}
