/*
 * Formats raw bytes and integers as readable text and parses such integers back. Byte output rests
 * on two_digits: hex, hex_byte and quoted call it, and json_string reaches it through hex.
 * bytes_words joins quoted, hex and byte_count, and input_words and text_words only put a word
 * before its result. No state is kept between calls.
 */
#include "words.h"

#include <charconv>
#include <iterator>

namespace {

constexpr std::string_view hex_digits = "0123456789abcdef";

std::string two_digits(char byte) {
    // Where char is signed, a byte such as 0xE9 is negative and would index outside hex_digits; as
    // unsigned it gives 14 and 9, so "e9".
    const auto value = static_cast<unsigned char>(byte);
    return {hex_digits[value >> 4], hex_digits[value & 0xF]};
}

} // namespace

std::string hex_byte(char byte) {
    return "0x" + two_digits(byte);
}

std::string hex(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += two_digits(byte);
    }
    return text;
}

std::string json_string(std::string_view text) {
    std::string json = "\"";
    for (const char byte : text) {
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += byte;
        } else if (static_cast<unsigned char>(byte) < 0x20) {
            json += "\\u00" + hex(std::string_view(&byte, 1));
        } else {
            json += byte;
        }
    }
    return json + '"';
}

std::string hex_value(std::uint64_t value) {
    // Two digits for each byte hold even the largest value, so to_chars cannot run out of room; it
    // writes no terminating 0, hence the end pointer.
    char digits[2 * sizeof value];
    auto* const end = std::to_chars(std::begin(digits), std::end(digits), value, 16).ptr;
    return "0x" + std::string(std::begin(digits), end);
}

std::string byte_count(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (byte == '"' || byte == '\\') {
            quoted += '\\';
            quoted += byte;
        } else if (value >= 0x20 && value < 0x7F) {
            quoted += byte;
        } else {
            quoted += "\\x" + two_digits(byte);
        }
    }
    return quoted + '"';
}

std::string bytes_words(std::string_view text) {
    return quoted(text) + " (" + hex(text) + (text.empty() ? "" : ", ") + byte_count(text.size()) +
           ")";
}

std::string input_words(std::string_view text) {
    return "input " + bytes_words(text);
}

std::string text_words(std::string_view text) {
    return "text " + bytes_words(text);
}

bool read_number(std::string_view text, std::uint64_t& number) {
    int base = 10;
    if (text.starts_with("0x")) {
        text.remove_prefix(2);
        base = 16;
    }
    // Overflow, or "0x" with nothing after it, gives an error; "12z" stops early and returns
    // false, though number already holds 12.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}
