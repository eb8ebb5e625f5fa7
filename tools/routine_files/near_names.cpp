/*
 * Judges whether a symbol's name could be a slip for a routine's name. looks_like compares
 * spellings with cheap tests first and leaves edit_distance, which fills a whole table, for last.
 * mangled_names takes the plain names out of a C++ symbol, so that they can be compared in the
 * same way.
 */
#include "near_names.h"

#include <algorithm>
#include <numeric>

namespace routine_files {
namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::size_t edit_distance(std::string_view first, std::string_view second) {
    // One row of the table at a time: previous[column] is the distance from the first `row - 1`
    // bytes of FIRST to the first `column` bytes of SECOND.
    std::vector<std::size_t> previous(second.size() + 1);
    std::iota(previous.begin(), previous.end(), std::size_t{0});
    std::vector<std::size_t> current(second.size() + 1);
    for (std::size_t row = 1; row <= first.size(); ++row) {
        current[0] = row;
        for (std::size_t column = 1; column <= second.size(); ++column) {
            const std::size_t cost = first[row - 1] == second[column - 1] ? 0 : 1;
            current[column] = std::min(
                {previous[column - 1] + cost, previous[column] + 1, current[column - 1] + 1});
        }
        // The row just filled becomes the previous one, and the old one is overwritten next. After
        // the last swap the answer is therefore in previous, also when FIRST is empty and no row
        // was filled.
        std::swap(previous, current);
    }
    return previous[second.size()];
}

bool looks_like(std::string_view name, std::string_view routine) {
    std::string near;
    for (const char c : name) {
        if (c != '_') {
            near += ascii_lower(c);
        }
    }
    std::string wanted;
    for (const char c : routine) {
        if (c != '_') {
            wanted += c;
        }
    }
    // My_Copy becomes mycopy, which holds copy.
    if (near.find(wanted) != std::string::npos) {
        return true;
    }
    // Shorter names match too much by chance.
    if (near.size() < 5) {
        return false;
    }
    // count_len becomes countlen, eight letters that begin countlength.
    if (wanted.starts_with(near)) {
        return true;
    }
    const auto longer = std::max(near.size(), wanted.size());
    const auto shorter = std::min(near.size(), wanted.size());
    // The distance is never less than the difference in length, so a larger difference needs no
    // table.
    return longer - shorter <= 2 && edit_distance(near, wanted) <= 2;
}

std::vector<std::string> mangled_names(std::string_view symbol) {
    // The Itanium encoding: `_Z`, nesting marks, then each name as its length and its bytes.
    std::vector<std::string> names;
    if (!symbol.starts_with("_Z")) {
        return names;
    }
    auto rest = symbol.substr(2);
    while (!rest.empty() && (rest.front() == 'N' || rest.front() == 'L')) {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && is_digit(rest.front())) {
        std::size_t length = 0;
        bool too_long = false;
        while (!rest.empty() && is_digit(rest.front())) {
            length = length * 10 + static_cast<std::size_t>(rest.front() - '0');
            // The flag stays set, so a run of digits long enough to wrap length still ends the
            // parse.
            too_long = too_long || length > symbol.size();
            rest.remove_prefix(1);
        }
        if (too_long || length > rest.size()) {
            break;
        }
        if (length > 0) {
            // _ZN4text4copyE gives text and copy, and the E, which is no digit, ends the loop.
            names.emplace_back(rest.substr(0, length));
        }
        rest.remove_prefix(length);
    }
    return names;
}

} // namespace routine_files
