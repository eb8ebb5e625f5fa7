#pragma once

#include <cstdio>

// The platform's part in reading the typed line from standard input.

// Readies source before the first byte of the line is read from it.
void prepare_line_source(std::FILE* source);

// After a read from source failed: waits until it can be read again and gives true when the
// failure only meant that nothing had arrived yet; false for a real end of input or error.
bool wait_for_line_source(std::FILE* source);
