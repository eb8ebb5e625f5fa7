#include "windows_keys.h"

#include "console.h"

namespace {

bool types_nothing_alone(unsigned short key) {
    using namespace virtual_key;
    return key == shift || key == control || key == alt || key == pause || key == caps_lock ||
           key == print_screen || key == left_windows || key == right_windows || key == apps ||
           key == num_lock || key == scroll_lock || (key >= left_shift && key <= right_alt);
}

} // namespace

int code_for_console_key(const console_key_event& key) {
    if (!key.key_down || types_nothing_alone(key.virtual_key)) {
        return key_not_counted;
    }
    // The Escape key, even when its event carries no character.
    if (key.virtual_key == virtual_key::escape) {
        return 27;
    }
    // Ctrl with Alt is AltGr, which types characters (€ [ ] @ # on an Italian keyboard).
    if (key.alt_held && !key.control_held) {
        return key_without_character;
    }
    if (key.character_byte >= 0) {
        return key.character_byte;
    }
    // A dead key types nothing yet: the character comes with the key after it.
    const bool dead_key = key.virtual_key >= virtual_key::first_oem &&
                          key.virtual_key <= virtual_key::last_oem && !key.control_held;
    return dead_key ? key_not_counted : key_without_character;
}
