/*
 * Flushes messages and reads a line between begin_line and end_line, which set and undo the
 * platform's state.
 */
#include "console.h"

#include "line_source.h"

void flush_messages() {
    static_cast<void>(std::fflush(stdout));
}

void read_line(char (&area)[text_area_size], std::FILE* source) {
    begin_line(source);
    std::size_t length = 0;
    for (int byte = next_line_byte(source); byte != EOF && byte != '\n';
         byte = next_line_byte(source)) {
        // The last place stays free for the closing zero.
        if (byte != '\r' && length < text_area_size - 1) {
            area[length] = static_cast<char>(byte);
            ++length;
        }
    }
    area[length] = '\0';
    end_line(source);
}
