#pragma once

// How bytes, counts and addresses read in the report.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// "0x7a"
std::string hex_byte(char byte);

// "61 62 63"
std::string hex(std::string_view bytes);

// "0x1f80"
std::string hex_value(std::uint64_t value);

// "1 byte", "2 bytes"
std::string byte_count(std::size_t count);

// The text between double quotes: a byte that cannot be printed as \x0a, and `"` and `\`
// after a backslash.
std::string quoted(std::string_view text);

// `"ab" (61 62, 2 bytes)`, `"" (0 bytes)`: what a text reads as, and its exact bytes.
std::string bytes_words(std::string_view text);

// The text as a JSON string: `"` and `\` after a backslash, a control byte as \u00NN; other
// bytes as they are.
std::string json_string(std::string_view text);

// `input "ab" (61 62, 2 bytes)`
std::string input_words(std::string_view text);

// `text "ab" (61 62, 2 bytes)`
std::string text_words(std::string_view text);

// Reads a number written by hex_value or in decimal; false when `text` is not one.
bool read_number(std::string_view text, std::uint64_t& number);
