// Included by convention.h where no trampoline exists for the target (another processor, or
// MSVC): the plain checked_call checks no register, control state or stack word.
#pragma once

#include <array>

inline constexpr std::string_view convention_name = "none (no trampoline for this target)"sv;
inline constexpr std::array<std::string_view, 0> kept_registers{};
inline constexpr std::array<std::string_view, 0> scratch_registers{};
inline constexpr std::array<std::string_view, 0> argument_places{};
inline constexpr std::array<register_hint, 0> register_hints{};
inline constexpr std::array<control_rule, 0> control_rules{};
inline constexpr std::size_t stack_watch_offset = 0;
// None of the watched words is an argument's slot.
inline constexpr std::size_t watched_argument_words = 0;
inline constexpr std::string_view stack_watch_from = ""sv;
