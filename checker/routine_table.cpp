/*
 * Expands the routine list into one constant table and answers lookups on it. Rows are handed out
 * as indices into that table, so an index from row_named() or area_owners() fits the span from
 * routine_table().
 */
#include "routine_table.h"

#include "reference.h"
#include "text_routines.h"

#include <algorithm>
#include <array>

namespace {

// The references the list names: the bytes a routine must leave where it writes.
std::string same_text(std::string_view text) {
    return std::string(text);
}

std::string upper_text(std::string_view text) {
    return reference_upper(text);
}

const void* start_of(auto* routine) {
    return reinterpret_cast<const void*>(routine);
}

// The array takes its size from the list. The macro's parameters end in an underscore because one
// called `takes` would also replace the enum's name in `takes::takes_`.
const std::array table{
#define ROUTINE(name, takes_, writes_, gives_back_, bytes, order_)                                 \
    routine_row{#name, start_of(&(name)), takes::takes_, writes::writes_, gives_back::gives_back_, \
                bytes, order::order_},
#include "routine_list.def"
#undef ROUTINE
};

} // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const routine_row> routine_table() {
    return table;
}

std::optional<std::size_t> row_named(std::string_view name) {
    const auto* const found = std::find_if(
        table.begin(), table.end(), [&](const routine_row& row) { return row.name == name; });
    return found != table.end() ? std::optional(static_cast<std::size_t>(found - table.begin()))
                                : std::nullopt;
}

std::vector<std::size_t> area_owners() {
    std::vector<std::size_t> owners;
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (table[row].result_in == writes::own_area) {
            owners.push_back(row);
        }
    }
    return owners;
}
