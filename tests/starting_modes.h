// Modes that other programs leave a terminal in, as the tests set them before the program starts.
#pragma once

#include <termios.h>

namespace terminal_testing {

// An editor's raw mode, with Enter still sent on as a line feed.
inline void editor_raw_enter_as_line_feed(termios& mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(BRKINT | INPCK | ISTRIP | IXON);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
}

// Enter arrives as the carriage return it sends, as after `stty raw`.
inline void editor_raw_enter_as_carriage_return(termios& mode) {
    editor_raw_enter_as_line_feed(mode);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
}

inline void cbreak(termios& mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
}

inline void cbreak_without_echo(termios& mode) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
}

inline void byte_by_byte(termios& mode, cc_t least_bytes, cc_t tenths_of_a_second) {
    mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    mode.c_cc[VMIN] = least_bytes;
    mode.c_cc[VTIME] = tenths_of_a_second;
}

} // namespace terminal_testing
