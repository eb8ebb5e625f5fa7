#pragma once

// The child process's side of a check and the parent's reading of it: the lines the child
// sends, and how the way the child ended becomes the words of the report.

#include "platform.h"
#include "protocol.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// In the child: sends one line to the parent (protocol.h).
void send(const child_line& line);

// The words of a routine's line in the report, and which call to run again to see them.
struct verdict {
    enum class kind { ok, fault, not_checked } kind = kind::ok;
    std::string words;
    std::optional<std::size_t> failing_call;
};

// Runs call `index` of routine `row` again in a child whose inaccessible pages are readable,
// and gives where it then faulted, as a distance from the call's text; none where it did not.
// Only a write faults on a readable page at the address it faulted on before; a read that runs
// on faults further on, or not at all: how the parent tells a read from a write where neither
// the platform nor the instruction does.
using write_probe = std::optional<std::intptr_t> (*)(std::size_t row, std::size_t index);

// The verdict on routine `row`, read from how its child process ended and the last line it sent.
verdict read_verdict(std::size_t row, const child_outcome& outcome, write_probe probe);

// The time a call may take before it counts as hanging.
inline constexpr std::chrono::seconds quiet_limit{5};
