// What a terminal shows for the bytes a program wrote to it, as libvterm draws them: the screen
// of the pseudo-terminal the tests start the program on, at the same size.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace terminal_testing {

inline constexpr unsigned short terminal_rows = 24;
inline constexpr unsigned short terminal_columns = 80;

// Every line the terminal shows for `bytes`, those scrolled off the top first, each as UTF-8 text
// without its trailing blanks; the empty rows below the last line written are left out.
std::vector<std::string> screen_lines(std::string_view bytes);

// The same lines, each ended by a line feed but the last.
std::string screen_text(std::string_view bytes);

} // namespace terminal_testing
