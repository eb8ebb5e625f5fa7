#pragma once

// check_routines' JSON report, as the judge reads it from the process that ran the student's
// routines: every field may be forged, cut short or missing, and is read as the fixed shape the
// checker writes or not at all.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct host_input {
    std::string text;  // as quoted() shows it, without the quotes
    std::string bytes; // as hex() shows them
    long long length = 0;
};

struct host_record {
    std::string name;
    std::string status; // "ok", "fault", "not_submitted" or "cannot_check"
    std::string message;
    std::optional<host_input> input;
    std::optional<std::string> again;
    std::optional<std::string> file;
};

// The records of a report, each word sanitised; an empty list when it is no such report.
std::vector<host_record> read_host_report(std::string_view json);

// At most `most` bytes of the text, every control byte in it a blank.
std::string sanitised(std::string_view text, std::size_t most = 500);
