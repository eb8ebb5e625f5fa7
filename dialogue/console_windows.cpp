#include "console.h"
#include "key_decoder.h"
#include "line_source.h"
#include "windows_keys.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The console control handler runs on a thread of its own while the key read goes on: every
// change of the keyboard's mode, and the raw keyboard's handle, are taken under this lock.
SRWLOCK keyboard_lock = SRWLOCK_INIT;
HANDLE raw_keyboard = INVALID_HANDLE_VALUE;
DWORD mode_to_restore = 0;
bool program_ending = false;

class keyboard_lock_held {
  public:
    keyboard_lock_held() {
        AcquireSRWLockExclusive(&keyboard_lock);
    }
    ~keyboard_lock_held() {
        ReleaseSRWLockExclusive(&keyboard_lock);
    }
    keyboard_lock_held(const keyboard_lock_held&) = delete;
    keyboard_lock_held& operator=(const keyboard_lock_held&) = delete;
};

// The console closed, or Ctrl+Break, during the wait: the mode goes back before the program ends,
// and no raw mode may be set after it.
BOOL WINAPI restore_mode_and_end(DWORD event) {
    if (event == CTRL_CLOSE_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_C_EVENT ||
        event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        const keyboard_lock_held lock;
        if (raw_keyboard != INVALID_HANDLE_VALUE) {
            SetConsoleMode(raw_keyboard, mode_to_restore);
        }
        program_ending = true;
    }
    return FALSE; // the default handling, which ends the program, follows
}

// What the key types alone in the keyboard layout that the console window follows (this
// thread's, where the console has no window), dead_key_mark set for a dead key. Unlike ToUnicode,
// asking leaves a pending dead key as it is.
unsigned layout_character_of(WORD virtual_key) {
    const HKL layout = GetKeyboardLayout(GetWindowThreadProcessId(GetConsoleWindow(), nullptr));
    return MapVirtualKeyExW(virtual_key, MAPVK_VK_TO_CHAR, layout);
}

console_key_event event_of(const KEY_EVENT_RECORD& record) {
    const DWORD state = record.dwControlKeyState;
    console_key_event key{record.bKeyDown != FALSE,
                          record.wVirtualKeyCode,
                          static_cast<char16_t>(record.uChar.UnicodeChar),
                          (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
                          (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0,
                          0};
    // Only a key pressed without a character may be a dead key.
    if (key.key_down && key.character == 0) {
        key.layout_character = layout_character_of(key.virtual_key);
    }
    return key;
}

int read_key_events(HANDLE keyboard) {
    console_key_reader reader;
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (ReadConsoleInputW(keyboard, &record, 1, &count) == FALSE) {
            return key_unreadable;
        }
        if (count == 1 && record.EventType == KEY_EVENT) {
            const int typed = reader.after(event_of(record.Event.KeyEvent));
            if (typed == key_without_character) {
                return key_without_character;
            }
            if (typed != key_not_counted) {
                return byte_in_code_page(GetConsoleCP(), static_cast<char32_t>(typed));
            }
        }
    }
}

// Every key as an event of its own: no line input, no echo, and Ctrl+C a key, not a signal.
DWORD raw_mode_of(DWORD mode) {
    return mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                      ENABLE_PROCESSED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

// Reads the keyboard's mode and sets the raw one: false when either fails, or the program ends.
bool enter_raw_mode(HANDLE keyboard) {
    const keyboard_lock_held lock;
    if (program_ending || GetConsoleMode(keyboard, &mode_to_restore) == FALSE) {
        return false;
    }
    raw_keyboard = keyboard;
    return SetConsoleMode(keyboard, raw_mode_of(mode_to_restore)) != FALSE;
}

// Puts back the mode found, where it was read, and closes the keyboard: false when the mode
// cannot be put back.
bool leave_raw_mode_and_close(HANDLE keyboard) {
    const keyboard_lock_held lock;
    bool restored = true;
    if (raw_keyboard != INVALID_HANDLE_VALUE) {
        restored = SetConsoleMode(raw_keyboard, mode_to_restore) != FALSE;
        raw_keyboard = INVALID_HANDLE_VALUE;
    }
    CloseHandle(keyboard);
    return restored;
}

} // namespace

int byte_in_code_page(unsigned code_page, char32_t character) {
    // No single-byte code page holds a character beyond the first 65536.
    if (code_page != CP_UTF8 && character <= 0xFFFF) {
        const auto unit = static_cast<wchar_t>(character);
        char bytes[2];
        BOOL defaulted = FALSE;
        const int written = WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, &unit, 1, bytes,
                                                sizeof bytes, nullptr, &defaulted);
        if (written == 1 && defaulted == FALSE) {
            return static_cast<unsigned char>(bytes[0]);
        }
    }
    return byte_for_character(character);
}

int read_key() {
    const bool handler_added = SetConsoleCtrlHandler(restore_mode_and_end, TRUE) != FALSE;
    int key = key_unreadable;
    const HANDLE keyboard =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (keyboard != INVALID_HANDLE_VALUE) {
        if (enter_raw_mode(keyboard)) {
            key = read_key_events(keyboard);
        }
        if (!leave_raw_mode_and_close(keyboard)) {
            key = key_unreadable;
        }
    }
    if (handler_added) {
        SetConsoleCtrlHandler(restore_mode_and_end, FALSE);
    }
    return key;
}

// A file or a pipe is read as the bytes it holds, where the C runtime's text mode would end it at
// a byte 0x1A; at the console, Ctrl+Z then Enter still ends the input, as users expect there.
void begin_line(std::FILE* source) {
    const int descriptor = _fileno(source);
    if (descriptor >= 0 && _isatty(descriptor) == 0) {
        _setmode(descriptor, _O_BINARY);
    }
}

int next_line_byte(std::FILE* source) {
    return std::getc(source);
}

void end_line(std::FILE* /*source*/) {}
