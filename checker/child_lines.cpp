#include "child_lines.h"

#include <charconv>

namespace {

// The first field of `fields`, which loses it and the blank after it.
std::uintptr_t take_number(std::string_view& fields, int base) {
    const auto space = fields.find(' ');
    const std::string_view field = fields.substr(0, space);
    fields.remove_prefix(space == std::string_view::npos ? fields.size() : space + 1);
    std::uintptr_t value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value, base);
    return value;
}

crash parse_crash(std::string_view fields, int code_base,
                  std::string (*code_words)(std::uintptr_t code)) {
    crash parsed;
    parsed.what = code_words(take_number(fields, code_base));
    parsed.instruction = take_number(fields, 16);
    if (!fields.starts_with('-')) {
        parsed.address = take_number(fields, 16);
        if (fields == "r") {
            parsed.access = crash::access::read;
        } else if (fields == "w") {
            parsed.access = crash::access::write;
        }
    }
    return parsed;
}

} // namespace

void take_line(std::string_view line, child_outcome& outcome, int code_base,
               std::string (*code_words)(std::uintptr_t code)) {
    if (!line.starts_with(own_line)) {
        outcome.last_line = line;
    } else if (line.starts_with(crash_line)) {
        outcome.crashed = parse_crash(line.substr(crash_line.size()), code_base, code_words);
    } else if (line.starts_with(cannot_line)) {
        cannot_check(line.substr(cannot_line.size()));
    }
}
