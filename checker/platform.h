#pragma once

// What the checker needs from the platform: pages it can fence and protect, and a child process
// that runs one routine's checks, so that a crash or a hang of the routine ends only the child.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

std::size_t page_size();

// Maps `count` readable and writable pages with an inaccessible page right behind them and gives
// back the first byte; the pages stay mapped until the process ends.
char* map_pages_before_guard(std::size_t count);

// Makes whole pages read-only, or readable and writable again.
void set_read_only(char* first_page, std::size_t bytes, bool read_only);

struct child_outcome {
    std::string last_line; // the last whole line the child sent, without its line feed
    bool timed_out = false;
    bool exited_normally = false; // with status 0, on its own
    std::string ending;           // otherwise how it ended: "signal 11", "exception 0xc0000005"
};

// Runs `check(routine)` in a child process, which reports through send_line(), and ends the child
// when no line has come for `quiet_limit`. On Windows the child is this program started again
// as `program --check <routine>`, and main runs the check itself on those arguments.
child_outcome run_in_child(std::string_view routine, void (*check)(std::string_view routine),
                           std::chrono::milliseconds quiet_limit);

// In the child: hands one line to the parent at once, unbuffered.
void send_line(std::string_view line);

// In the child, before the first check: a crash ends the process quietly and at once, with no
// core file or debugger.
void prepare_child_process();

// For the implementations: moves the whole lines out of `pending` and keeps the last of them in
// `last`; true when there was one.
inline bool take_last_line(std::string& pending, std::string& last) {
    const auto end = pending.rfind('\n');
    if (end == std::string::npos) {
        return false;
    }
    const std::string_view whole(pending.data(), end);
    const auto previous = whole.rfind('\n');
    last = whole.substr(previous == std::string_view::npos ? 0 : previous + 1);
    pending.erase(0, end + 1);
    return true;
}
