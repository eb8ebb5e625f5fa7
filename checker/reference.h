#pragma once

// What the four routines must do, written apart from the routines themselves so that a fault in
// them cannot hide in their own yardstick: the case map as a plain loop, and one text that no
// two rules treat alike. The checker, the unit tests and the fuzz target all measure by these.

#include <string>
#include <string_view>

// The case map: 0x61 to 0x7A (a to z) less 0x20; every other byte, compared unsigned, as it is.
constexpr char reference_upper(char byte) {
    const auto value = static_cast<unsigned char>(byte);
    return static_cast<char>(value >= 0x61 && value <= 0x7A ? value - 0x20 : value);
}

inline std::string reference_upper(std::string_view text) {
    std::string upper;
    for (const char byte : text) {
        upper += reference_upper(byte);
    }
    return upper;
}

// Thirty-one bytes, as many as a text area holds: lowercase, uppercase, both neighbours of a to
// z, bytes above 0x7F, a per-cent sign.
inline constexpr std::string_view mixed_text = "az`{AZ@[ciao%s 0123\x7F\x80\xE8\xFF"
                                               "mondo!~?";
static_assert(mixed_text.size() == 31);
