#include "screen.h"

#include <cstdint>
#include <memory>
#include <vterm.h>

namespace terminal_testing {

namespace {

// A code point as UTF-8 bytes.
void append_utf8(std::string& text, std::uint32_t code_point) {
    const auto byte = [](std::uint32_t value) { return static_cast<char>(value); };
    if (code_point < 0x80) {
        text += byte(code_point);
    } else if (code_point < 0x800) {
        text += byte(0xC0 | (code_point >> 6));
        text += byte(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        text += byte(0xE0 | (code_point >> 12));
        text += byte(0x80 | ((code_point >> 6) & 0x3F));
        text += byte(0x80 | (code_point & 0x3F));
    } else {
        text += byte(0xF0 | (code_point >> 18));
        text += byte(0x80 | ((code_point >> 12) & 0x3F));
        text += byte(0x80 | ((code_point >> 6) & 0x3F));
        text += byte(0x80 | (code_point & 0x3F));
    }
}

// A row of cells as text. The cell after a double-width character holds no character of its own.
std::string text_of(const VTermScreenCell* cells, int count) {
    std::string text;
    for (int column = 0; column < count; ++column) {
        const VTermScreenCell& cell = cells[column];
        if (cell.chars[0] == 0) {
            text += ' ';
        }
        for (int index = 0; index < VTERM_MAX_CHARS_PER_CELL && cell.chars[index] != 0; ++index) {
            if (cell.chars[index] != static_cast<std::uint32_t>(-1)) {
                append_utf8(text, cell.chars[index]);
            }
        }
    }
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A line that scrolls off the top is kept, so that no line written is lost from the lines shown.
int keep_scrolled_off_line(int columns, const VTermScreenCell* cells, void* lines) {
    static_cast<std::vector<std::string>*>(lines)->push_back(text_of(cells, columns));
    return 1;
}

} // namespace

std::vector<std::string> screen_lines(std::string_view bytes) {
    const std::unique_ptr<VTerm, void (*)(VTerm*)> terminal(
        vterm_new(terminal_rows, terminal_columns), vterm_free);
    vterm_set_utf8(terminal.get(), 1);
    // Answers to the program's queries go nowhere, as nothing on the test's side reads them.
    vterm_output_set_callback(
        terminal.get(), [](const char*, std::size_t, void*) {}, nullptr);
    VTermScreen* screen = vterm_obtain_screen(terminal.get());
    std::vector<std::string> lines;
    VTermScreenCallbacks callbacks{};
    callbacks.sb_pushline = keep_scrolled_off_line;
    vterm_screen_set_callbacks(screen, &callbacks, &lines);
    vterm_screen_reset(screen, 1);
    vterm_input_write(terminal.get(), bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen);

    std::vector<VTermScreenCell> row(terminal_columns);
    for (int line = 0; line < terminal_rows; ++line) {
        for (int column = 0; column < terminal_columns; ++column) {
            vterm_screen_get_cell(screen, VTermPos{line, column}, &row[column]);
        }
        lines.push_back(text_of(row.data(), terminal_columns));
    }
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::string screen_text(std::string_view bytes) {
    const std::vector<std::string> lines = screen_lines(bytes);
    std::string text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        text += (index > 0 ? "\n" : "") + lines[index];
    }
    return text;
}

} // namespace terminal_testing
