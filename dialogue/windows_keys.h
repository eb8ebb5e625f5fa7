#pragma once

// The Windows console's key events and what a run of them types. Plain data, so that the mapping
// is tested on every platform, not only where the console exists.

// Virtual-key codes of the keys the mapping names, as the Windows console reports them.
namespace virtual_key {
inline constexpr unsigned short shift = 0x10;
inline constexpr unsigned short control = 0x11;
inline constexpr unsigned short alt = 0x12;
inline constexpr unsigned short pause = 0x13;
inline constexpr unsigned short caps_lock = 0x14;
inline constexpr unsigned short escape = 0x1B;
inline constexpr unsigned short print_screen = 0x2C;
inline constexpr unsigned short left_windows = 0x5B;
inline constexpr unsigned short right_windows = 0x5C;
inline constexpr unsigned short apps = 0x5D;
inline constexpr unsigned short numpad_0 = 0x60;
inline constexpr unsigned short numpad_9 = 0x69;
inline constexpr unsigned short num_lock = 0x90;
inline constexpr unsigned short scroll_lock = 0x91;
inline constexpr unsigned short left_shift = 0xA0;
inline constexpr unsigned short right_alt = 0xA5;
inline constexpr unsigned short first_oem = 0xBA;
inline constexpr unsigned short last_oem = 0xE2;
} // namespace virtual_key

// The mark of a dead key in what the keyboard layout says a key types (MAPVK_VK_TO_CHAR).
inline constexpr unsigned dead_key_mark = 0x80000000U;

struct console_key_event {
    bool key_down;
    unsigned short virtual_key;
    char16_t character; // the UTF-16 unit the event carries; 0 for none
    bool control_held;
    bool alt_held;
    // What the keyboard layout says the key types with no modifier, dead_key_mark set for a dead
    // key; 0 for none, or when the event carries a character and nobody asked.
    unsigned layout_character;
};

// What the key events so far come to.
inline constexpr int key_not_counted = -2;

// Follows the key events of one wait, since a character may take more than one: a UTF-16 pair,
// or Alt held while its number is typed on the numeric keypad.
class console_key_reader {
  public:
    // The character typed (a Unicode code point from 1 up), key_without_character for a key that
    // types none, or key_not_counted while the wait goes on.
    int after(const console_key_event& key);

  private:
    int after_character(char16_t unit);

    char16_t pending_high_surrogate = 0;
    bool alt_number_typed = false;
};

#ifdef _WIN32
// The byte of a character in a console code page (as chcp numbers them): the page's own byte
// where it has one; where the page is UTF-8 or has none, byte_for_character's.
int byte_in_code_page(unsigned code_page, char32_t character);
#endif
