#include "console.h"
#include "key_decoder.h"
#include "line_source.h"
#include "windows_keys.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <clocale>
#include <fcntl.h>
#include <io.h>
#include <string>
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

// The console that standard input is, while its line is read; else INVALID_HANDLE_VALUE. The C
// runtime's own console read is left out: what it gives for a non-ASCII character differs from
// one runtime to another, and the console's byte read gives a 0 for one where the input code page
// is UTF-8.
HANDLE line_console = INVALID_HANDLE_VALUE;

// What the console gave of the line so far, as bytes in its input code page, and how far the
// line read has taken them. A read in line input gives no more than the line, so nothing of a key
// typed ahead comes in here.
struct console_line_bytes {
    char bytes[256];
    int end = 0;
    int next = 0;
};
console_line_bytes line_bytes;

// The C runtime's text mode ends the input at Ctrl+Z, as users expect at the console.
constexpr int control_z = 0x1A;

// A character from beyond the first 65536 comes as two UTF-16 units, kept together; units for
// which the code page has no byte become its default character, as the console's own byte read
// gives them.
bool read_more_of_the_line() {
    constexpr DWORD most_units = 64;
    wchar_t units[most_units + 1];
    DWORD count = 0;
    if (ReadConsoleW(line_console, units, most_units, &count, nullptr) == FALSE || count == 0) {
        return false;
    }
    if (units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF) {
        DWORD low = 0;
        if (ReadConsoleW(line_console, units + count, 1, &low, nullptr) != FALSE) {
            count += low;
        }
    }
    line_bytes.end =
        WideCharToMultiByte(GetConsoleCP(), 0, units, static_cast<int>(count), line_bytes.bytes,
                            sizeof line_bytes.bytes, nullptr, nullptr);
    line_bytes.next = 0;
    return line_bytes.end > 0;
}

int next_console_byte() {
    if (line_bytes.next == line_bytes.end && !read_more_of_the_line()) {
        return EOF;
    }
    const int byte = static_cast<unsigned char>(line_bytes.bytes[line_bytes.next]);
    ++line_bytes.next;
    return byte == control_z ? EOF : byte;
}

// The program writes the line back in the console's input code page. A C runtime that passes
// what it writes to the console through its locale's code page (wine's does so in the C locale
// too, where each byte becomes the character of the same number) is told that code page, so
// that it shows the line as typed.
void write_in_the_input_code_page() {
    static_cast<void>(std::setlocale(LC_CTYPE, ("." + std::to_string(GetConsoleCP())).c_str()));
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
    if (descriptor < 0) {
        return;
    }
    // The C runtime hands the handle out as a number.
    auto* const handle =
        reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); // NOLINT(performance-no-int-to-ptr)
    DWORD mode = 0;
    if (_isatty(descriptor) != 0 && GetConsoleMode(handle, &mode) != FALSE) {
        line_console = handle;
        line_bytes = {};
        write_in_the_input_code_page();
    } else if (_isatty(descriptor) == 0) {
        _setmode(descriptor, _O_BINARY);
    }
}

int next_line_byte(std::FILE* source) {
    return line_console != INVALID_HANDLE_VALUE ? next_console_byte() : std::getc(source);
}

void end_line(std::FILE* /*source*/) {
    line_console = INVALID_HANDLE_VALUE;
}
