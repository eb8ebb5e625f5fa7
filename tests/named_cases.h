// Table-driven tests name each case by its `name` member, in test listings and in failure
// reports, rather than by the bytes it holds. A test file takes the printer in with
// `using named_cases::PrintTo;`, where the lookup for its cases finds it.
#pragma once

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace named_cases {

template <typename Case>
requires requires(const Case& c) {
    { c.name } -> std::convertible_to<std::string_view>;
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// The name of each case in INSTANTIATE_TEST_SUITE_P.
inline constexpr auto case_name = [](const auto& info) { return std::string(info.param.name); };

} // namespace named_cases
