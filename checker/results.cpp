/*
 * Compares the bytes found after a routine's call with the bytes expected there, and words the
 * first difference as a fault. The two other functions build the expected bytes from a copy taken
 * before the call and keep its length, so that a write outside the result shows up as well.
 */
#include "results.h"

#include "words.h"

#include <algorithm>

fault judge(std::string_view expected, std::string_view got, std::size_t before,
            std::string_view text, const fault_words& words, const std::string& description) {
    // Only the end of expected is checked, so got must be at least as long.
    const auto differ = std::mismatch(expected.begin(), expected.end(), got.begin());
    if (differ.first == expected.end()) {
        return {};
    }
    // Signed, since the wrong byte may lie ahead of the text: with before 16 and a difference at
    // index 14, from_start is -2.
    const auto index = static_cast<std::ptrdiff_t>(differ.first - expected.begin());
    const auto from_start = index - static_cast<std::ptrdiff_t>(before);
    const auto length = static_cast<std::ptrdiff_t>(text.size());
    std::string what;
    if (from_start < 0) {
        what = words.before;
    } else if (from_start < length && !words.in_text.empty()) {
        what = words.in_text;
    } else if (from_start < length) {
        const char source_byte = text[static_cast<std::size_t>(from_start)];
        what = words.case_mapped
                   ? "maps " + hex_byte(source_byte) + " to " + hex_byte(*differ.second) +
                         " instead of " + hex_byte(*differ.first)
                   : "copies " + hex_byte(source_byte) + " as " + hex_byte(*differ.second);
    } else if (from_start == length) {
        what = words.terminator;
    } else {
        what = words.after;
    }
    // Show the text and its terminator, and the wrong byte wherever it lies.
    const auto shown_from = static_cast<std::size_t>(std::min<std::ptrdiff_t>(from_start, 0) +
                                                     static_cast<std::ptrdiff_t>(before));
    // One past the last byte shown. With before 16 and a 3-byte text, from_start -2 shows bytes 14
    // to 19, and from_start 5 shows 16 to 21.
    const auto shown_to = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(from_start + 1, length + 1) + static_cast<std::ptrdiff_t>(before));
    return what + ": " + description + ", expected " +
           hex(expected.substr(shown_from, shown_to - shown_from)) + ", got " +
           hex(got.substr(shown_from, shown_to - shown_from));
}

std::string expected_after(std::string_view before_call, std::size_t before,
                           std::string_view result) {
    std::string expected(before_call);
    // Replaces as many bytes as it puts in, so the length stays the same as long as the result and
    // its terminator fit behind `before`.
    expected.replace(before, result.size() + 1, std::string(result) + '\0');
    return expected;
}

std::string expected_after_moving_down(std::string_view before_call, std::size_t before,
                                       std::size_t length) {
    std::string expected(before_call);
    // Ascending order matters: each byte is read before the next step overwrites it. With before 0
    // and length 3, "?abc\0" becomes "abc\0\0", and before_call must reach index before + length +
    // 1.
    for (std::size_t index = 0; index <= length; ++index) {
        expected[before + index] = expected[before + index + 1];
    }
    return expected;
}
