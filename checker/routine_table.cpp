#include "routine_table.h"

#include "reference.h"
#include "text_routines.h"

#include <algorithm>
#include <array>

namespace {

std::string same_text(std::string_view text) {
    return std::string(text);
}

std::string upper_text(std::string_view text) {
    return reference_upper(text);
}

const void* start_of(auto* routine) {
    return reinterpret_cast<const void*>(routine);
}

const std::array table{
    routine_row{"count_length", start_of(&count_length), takes::text, writes::nothing,
                gives_back::length, same_text, false},
    routine_row{"copy_into", start_of(&copy_into), takes::destination_and_text, writes::destination,
                gives_back::nothing, same_text, true},
    routine_row{"upper_to_scratch", start_of(&upper_to_scratch), takes::text, writes::own_area,
                gives_back::own_area, upper_text, false},
    routine_row{"upper_in_place", start_of(&upper_in_place), takes::text, writes::text_in_place,
                gives_back::nothing, upper_text, false},
};

} // namespace

std::span<const routine_row> routine_table() {
    return table;
}

std::optional<std::size_t> row_named(std::string_view name) {
    const auto* const found = std::find_if(
        table.begin(), table.end(), [&](const routine_row& row) { return row.name == name; });
    return found != table.end() ? std::optional(static_cast<std::size_t>(found - table.begin()))
                                : std::nullopt;
}

std::optional<std::size_t> area_owner() {
    const auto* const found = std::find_if(table.begin(), table.end(), [](const routine_row& row) {
        return row.result_in == writes::own_area;
    });
    return found != table.end() ? std::optional(static_cast<std::size_t>(found - table.begin()))
                                : std::nullopt;
}
