#include "key_decoder.h"

#include "console.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr int escape = 0x1B;
constexpr int control_sequence_introducer = '[';
constexpr int single_shift_three = 'O';
constexpr int question_mark = '?';

constexpr bool is_continuation_byte(int byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// Parameter and intermediate bytes of a control sequence; any other byte ends it.
constexpr bool continues_control_sequence(int byte) {
    return byte >= 0x20 && byte <= 0x3F;
}

constexpr bool is_digit(int byte) {
    return byte >= '0' && byte <= '9';
}

// Reads what follows ESC [ or ESC O up to its final byte. The Linux console's function keys
// (ESC [ [ A) carry one '[' more before the final byte. rxvt ends its shifted keys with a '$'
// after the key's number (ESC [ 2 $), so the key is whole there and nothing more is awaited.
void skip_control_sequence(key_byte_source& source, int introducer) {
    int byte = source.next_byte(key_sequence_window);
    if (introducer == control_sequence_introducer && byte == '[') {
        byte = source.next_byte(key_sequence_window);
    }
    bool after_digit = false;
    while (continues_control_sequence(byte)) {
        if (byte == '$' && after_digit) {
            return;
        }
        after_digit = is_digit(byte);
        byte = source.next_byte(key_sequence_window);
    }
}

// Reads the rest of a UTF-8 sequence begun by lead. A lead that starts no valid sequence, or a
// sequence left unfinished within the window, comes from a single-byte terminal: its own value.
int decode_utf8(int lead, key_byte_source& source) {
    int continuations = 0;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        character = static_cast<char32_t>(lead & 0x1F);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        character = static_cast<char32_t>(lead & 0x0F);
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        character = static_cast<char32_t>(lead & 0x07);
    } else {
        return lead;
    }
    const int length = continuations + 1;
    for (; continuations > 0; --continuations) {
        const int byte = source.next_byte(key_sequence_window);
        if (!is_continuation_byte(byte)) {
            return lead;
        }
        character = (character << 6) | static_cast<char32_t>(byte & 0x3F);
    }
    const bool overlong =
        (length == 3 && character < 0x800) || (length == 4 && character < 0x10000);
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    if (overlong || surrogate || character > 0x10FFFF) {
        return lead;
    }
    return byte_for_character(character);
}

// ESC and what came with it within the window: the Escape key alone, or a key sent with an
// escape before it (a control sequence, or any key with Alt held), which types no character.
int decode_escape(key_byte_source& source) {
    int byte = source.next_byte(key_sequence_window);
    if (byte < 0) {
        return escape;
    }
    if (byte == escape) {
        // Alt with a key that itself sends an escape, as rxvt sends Alt with an arrow.
        byte = source.next_byte(key_sequence_window);
    }
    if (byte == control_sequence_introducer || byte == single_shift_three) {
        skip_control_sequence(source, byte);
    } else if (byte >= 0x80) {
        decode_utf8(byte, source);
    }
    return key_without_character;
}

} // namespace

int byte_for_character(char32_t character) {
    if (character <= 0xFF) {
        return static_cast<int>(character);
    }
    static constexpr std::array<std::pair<char32_t, int>, 27> windows_1252_extras{{
        {U'\u20AC', 0x80}, {U'\u201A', 0x82}, {U'\u0192', 0x83}, {U'\u201E', 0x84},
        {U'\u2026', 0x85}, {U'\u2020', 0x86}, {U'\u2021', 0x87}, {U'\u02C6', 0x88},
        {U'\u2030', 0x89}, {U'\u0160', 0x8A}, {U'\u2039', 0x8B}, {U'\u0152', 0x8C},
        {U'\u017D', 0x8E}, {U'\u2018', 0x91}, {U'\u2019', 0x92}, {U'\u201C', 0x93},
        {U'\u201D', 0x94}, {U'\u2022', 0x95}, {U'\u2013', 0x96}, {U'\u2014', 0x97},
        {U'\u02DC', 0x98}, {U'\u2122', 0x99}, {U'\u0161', 0x9A}, {U'\u203A', 0x9B},
        {U'\u0153', 0x9C}, {U'\u017E', 0x9E}, {U'\u0178', 0x9F},
    }};
    const auto* found =
        std::find_if(windows_1252_extras.begin(), windows_1252_extras.end(),
                     [character](const auto& entry) { return entry.first == character; });
    return found != windows_1252_extras.end() ? found->second : question_mark;
}

int decode_key(key_byte_source& source) {
    const int first = source.next_byte(wait_without_limit);
    if (first < 0) {
        return key_unreadable;
    }
    if (first == escape) {
        return decode_escape(source);
    }
    if (first >= 0x80) {
        return decode_utf8(first, source);
    }
    return first;
}
