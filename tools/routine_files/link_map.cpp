#include "link_map.h"

namespace routine_files {

std::optional<std::string_view> cross_reference_table(std::string_view map) {
    const auto start = map.find("Cross Reference Table");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    return map.substr(start);
}

std::optional<std::string> definer_of(std::string_view table, std::string_view symbol) {
    // A row is the symbol, spaces, and the files that refer to it, the defining one first; the
    // table's heading is on its first line.
    for (auto start = table.find('\n'); start != std::string_view::npos;
         start = table.find('\n', start + 1)) {
        auto line = table.substr(start + 1);
        line = line.substr(0, line.find('\n'));
        if (!line.starts_with(symbol) || line.size() <= symbol.size() ||
            line[symbol.size()] != ' ') {
            continue;
        }
        const auto first = line.find_first_not_of(' ', symbol.size());
        const auto last = line.find_last_not_of(" \r");
        if (first == std::string_view::npos || last < first) {
            continue;
        }
        return std::string(line.substr(first, last + 1 - first));
    }
    return std::nullopt;
}

} // namespace routine_files
