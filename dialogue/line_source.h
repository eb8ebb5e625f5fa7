#pragma once

#include <cstdio>

// The platform's part in reading the typed line from standard input.

// Readies source before the first byte of the line is read from it.
void begin_line(std::FILE* source);

// The line's next byte from source, or EOF at the end of input or on a failure to read.
int next_line_byte(std::FILE* source);

// Puts back what begin_line changed, once the line has been read.
void end_line(std::FILE* source);
