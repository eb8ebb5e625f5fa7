#include "console.h"

#include "line_source.h"

void flush_messages() {
    static_cast<void>(std::fflush(stdout));
}

void read_line(char (&area)[text_area_size], std::FILE* source) {
    prepare_line_source(source);
    std::size_t length = 0;
    for (;;) {
        const int byte = std::getc(source);
        if (byte == EOF && wait_for_line_source(source)) {
            continue;
        }
        if (byte == EOF || byte == '\n') {
            break;
        }
        if (byte != '\r' && length < text_area_size - 1) {
            area[length] = static_cast<char>(byte);
            ++length;
        }
    }
    area[length] = '\0';
}
