#include "windows_keys.h"

#include "console.h"

#include <utility>

namespace {

// Stands for a UTF-16 half without its other half: no code page has a byte for it.
constexpr int replacement_character = 0xFFFD;

bool types_nothing_alone(unsigned short key) {
    using namespace virtual_key;
    return key == shift || key == control || key == alt || key == pause || key == caps_lock ||
           key == print_screen || key == left_windows || key == right_windows || key == apps ||
           key == num_lock || key == scroll_lock || (key >= left_shift && key <= right_alt);
}

bool is_numpad_digit(unsigned short key) {
    return key >= virtual_key::numpad_0 && key <= virtual_key::numpad_9;
}

bool is_high_surrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A key that gave no character is a dead key, whose character comes with the key after it, when
// the layout marks it so, or when it is a key that types characters pressed with nothing, Shift
// or AltGr held: the layout only speaks of the key alone, and ^ is dead on Shift+6 with
// US-International. An OEM key counts as one that types characters where the layout says nothing.
bool is_dead_key(const console_key_event& key) {
    // Ctrl with a key types a control character or nothing, never an accent.
    if (key.control_held && !key.alt_held) {
        return false;
    }
    const bool marked_dead = (key.layout_character & dead_key_mark) != 0;
    const bool types_characters =
        (key.layout_character & 0xFFFFU) != 0 ||
        (key.virtual_key >= virtual_key::first_oem && key.virtual_key <= virtual_key::last_oem);
    return marked_dead || types_characters;
}

} // namespace

int console_key_reader::after(const console_key_event& key) {
    // The number typed on the keypad with Alt held: the console gives its character with the
    // release of Alt.
    if (key.virtual_key == virtual_key::alt && !key.key_down) {
        const bool number_typed = std::exchange(alt_number_typed, false);
        if (key.character != 0) {
            return after_character(key.character);
        }
        return number_typed ? key_without_character : key_not_counted;
    }
    if (!key.key_down || types_nothing_alone(key.virtual_key)) {
        return key_not_counted;
    }
    // Ctrl with Alt is AltGr, which types characters (€ [ ] @ # on an Italian keyboard).
    const bool alt_alone = key.alt_held && !key.control_held;
    if (alt_alone && is_numpad_digit(key.virtual_key)) {
        alt_number_typed = true;
        return key_not_counted;
    }
    // The Escape key, even when its event carries no character.
    if (key.virtual_key == virtual_key::escape) {
        return 27;
    }
    if (alt_alone) {
        return key_without_character;
    }
    if (key.character != 0) {
        return after_character(key.character);
    }
    return is_dead_key(key) ? key_not_counted : key_without_character;
}

// A character beyond the first 65536 comes as two events, one UTF-16 half each; a half without
// its other half types a character that has no byte.
int console_key_reader::after_character(char16_t unit) {
    const char16_t high = std::exchange(pending_high_surrogate, 0);
    if (high != 0) {
        return is_low_surrogate(unit) ? 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00)
                                      : replacement_character;
    }
    if (is_high_surrogate(unit)) {
        pending_high_surrogate = unit;
        return key_not_counted;
    }
    return is_low_surrogate(unit) ? replacement_character : unit;
}
