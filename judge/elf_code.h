#pragma once

// Where a program's own code lies once loaded, from its ELF program headers.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct code_range {
    std::uint64_t start;
    std::uint64_t end; // one past the last byte
};

// The executable segments of a program linked at a fixed address; none, and `why` in words, for
// a file that is no such program. The file is read as the hostile input it may be: every offset
// and count is checked against its size.
std::optional<std::vector<code_range>> executable_segments(const std::string& path,
                                                           std::string& why);
