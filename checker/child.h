#pragma once

// The child process's side of a check and the parent's reading of it: the lines the child
// sends, and how the way the child ended becomes the words of the report.

#include "placement.h"
#include "platform.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What a line from the child says; its first word names it.
enum class message {
    calling,         // index, then the addresses of the routine, text and destination
    calling_earlier, // the same, for the call on a longer text that comes first (own area)
    finding_area,    // the area owner is called to find its area, before the routine's calls
    ok,              // the routine's verdict: no fault found
    fault,           // the routine's verdict: index of the call, then the fault in words
};

// `kind` is message::calling or message::calling_earlier.
void announce_call(message kind, std::size_t index, const call_addresses& at);
void send_message(message kind, std::string_view rest = {});

// The words of a routine's line in the report, and which call to run again to see them.
struct verdict {
    enum class kind { ok, fault, not_checked } kind = kind::ok;
    std::string words;
    std::optional<std::size_t> failing_call;
};

// Runs call `index` of routine `row` again in a child whose inaccessible pages are readable,
// and tells whether it then faulted on one of them, which only a write can: how the parent
// tells a read from a write where the platform cannot.
using write_probe = bool (*)(std::size_t row, std::size_t index);

verdict verdict_of(std::size_t row, const child_outcome& outcome, write_probe probe);

// The time a call may take before it counts as hanging.
inline constexpr std::chrono::seconds quiet_limit{5};
