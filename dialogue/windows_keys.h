#pragma once

// The Windows console's key events and the key codes they give. Plain data, so that the mapping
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
inline constexpr unsigned short num_lock = 0x90;
inline constexpr unsigned short scroll_lock = 0x91;
inline constexpr unsigned short left_shift = 0xA0;
inline constexpr unsigned short right_alt = 0xA5;
inline constexpr unsigned short first_oem = 0xBA;
inline constexpr unsigned short last_oem = 0xE2;
} // namespace virtual_key

struct console_key_event {
    bool key_down;
    unsigned short virtual_key;
    int character_byte; // the character typed, in the console's input code page; -1 for none
    bool control_held;
    bool alt_held;
};

// What a console_key_event gives when the wait must go on.
inline constexpr int key_not_counted = -2;

// The key code of a console key event, as read_key gives it, or key_not_counted.
int code_for_console_key(const console_key_event& key);
