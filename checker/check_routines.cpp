// Checks whichever implementation of the routines is linked and names the first fault of each,
// one line per routine. Each routine's calls run in a child process that announces every call
// before making it, so that a crash, a hang or an exit is put down to the call that caused it.
#include "calls.h"
#include "child.h"
#include "placement.h"
#include "platform.h"
#include "routine_origins.h"
#include "routine_table.h"
#include "words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

// What a child process runs, as its argument names it: "copy_into" for all the calls of a
// routine, "copy_into:412" for one of them, "copy_into:412:readable" for one with the
// inaccessible pages made readable.
struct child_task {
    std::size_t row = 0;
    std::optional<std::size_t> only_call;
    bool readable_guards = false;
};

constexpr std::string_view readable_suffix = ":readable";

std::string task_argument(std::size_t row, std::size_t call, bool readable_guards) {
    return std::string(routine_table()[row].name) + ":" + std::to_string(call) +
           (readable_guards ? std::string(readable_suffix) : "");
}

std::optional<child_task> read_task(std::string_view argument) {
    child_task task;
    if (argument.ends_with(readable_suffix)) {
        task.readable_guards = true;
        argument.remove_suffix(readable_suffix.size());
    }
    const auto colon = argument.find(':');
    const auto row = row_named(argument.substr(0, colon));
    if (!row) {
        return std::nullopt;
    }
    task.row = *row;
    if (colon != std::string_view::npos) {
        std::uint64_t call = 0;
        if (!read_number(argument.substr(colon + 1), call)) {
            return std::nullopt;
        }
        task.only_call = call;
    }
    return task;
}

// cppcheck reads neither member as used, both read through the optional run_calls gives back.
struct found_fault {
    std::size_t call;  // cppcheck-suppress unusedStructMember
    std::string words; // cppcheck-suppress unusedStructMember
};

// Makes the task's calls in this process, and names the first fault.
std::optional<found_fault> run_calls(const child_task& task) {
    const pages memory = map_checker_pages();
    if (task.readable_guards) {
        make_guards_readable(memory);
    }
    const auto owner = area_owner();
    const call_setting setting{&memory,
                               owner && *owner != task.row ? find_owners_area(memory) : nullptr};
    const std::vector<call_case> calls = plan(routine_table()[task.row]);
    for (std::size_t index = 0; index < calls.size(); ++index) {
        if (task.only_call && index != *task.only_call) {
            continue;
        }
        if (const fault f = make_call(task.row, index, calls[index], setting)) {
            return found_fault{index, *f};
        }
    }
    return std::nullopt;
}

// What the child process runs; its last line is its verdict.
void check_in_child(std::string_view argument) {
    const auto task = read_task(argument);
    if (!task) {
        cannot_check("the checker's child was given " + std::string(argument));
    }
    const auto found = run_calls(*task);
    if (found) {
        send_message(message::fault, std::to_string(found->call) + " " + found->words);
    } else {
        send_message(message::ok);
    }
}

// Only a write faults on a readable page.
bool writes_on_readable_guard(std::size_t row, std::size_t call) {
    return run_in_child(task_argument(row, call, true), check_in_child, quiet_limit)
        .crashed.has_value();
}

// A line of the report, or an end with status 2 when it cannot be written.
void report(const std::string& line) {
    if (std::fputs((line + "\n").c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        const int error = errno;
        static_cast<void>(std::fprintf(stderr, "check_routines: cannot write the report: %s\n",
                                       std::strerror(error)));
        std::exit(2);
    }
}

std::string with_origin(const routine_row& row, std::string line) {
    const std::string_view origin = routine_origin(row.name);
    if (!origin.empty()) {
        line += " [" + std::string(origin) + "]";
    }
    return line;
}

int usage(const char* program) {
    std::string names;
    for (const routine_row& row : routine_table()) {
        names += " " + std::string(row.name);
    }
    static_cast<void>(
        std::fprintf(stderr,
                     "usage: %s [ROUTINE...]\n"
                     "       %s --call ROUTINE CALL\n"
                     "Checks the linked routines, or those named, one line for each;\n"
                     "--call makes one call of a check again, in the foreground.\n"
                     "Routines:%s\n",
                     program, program, names.c_str()));
    return 2;
}

// `--call ROUTINE CALL`: that one call, in this process and nothing caught, for a debugger.
int call_again(const char* program, std::string_view name, std::string_view call) {
    const auto task = read_task(std::string(name) + ":" + std::string(call));
    if (!task || name.find(':') != std::string_view::npos ||
        *task->only_call >= plan(routine_table()[task->row]).size()) {
        return usage(program);
    }
    prepare_child_process(true);
    const routine_row& row = routine_table()[task->row];
    const auto found = run_calls(*task);
    report(with_origin(row, std::string(row.name) + (found ? " FAULT " + found->words : " ok")));
    return found ? 1 : 0;
}

int check(const char* program, std::span<const std::string_view> names) {
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < routine_table().size(); ++row) {
        const std::string_view name = routine_table()[row].name;
        if (names.empty() || std::find(names.begin(), names.end(), name) != names.end()) {
            rows.push_back(row);
        }
    }
    if (std::any_of(names.begin(), names.end(),
                    [](std::string_view name) { return !row_named(name); })) {
        return usage(program);
    }
    bool faulty = false;
    bool unchecked = false;
    bool again_said = false;
    for (const std::size_t row : rows) {
        const routine_row& routine = routine_table()[row];
        const verdict v = verdict_of(row, run_in_child(routine.name, check_in_child, quiet_limit),
                                     writes_on_readable_guard);
        const std::string name(routine.name);
        switch (v.kind) {
        case verdict::kind::ok:
            report(with_origin(routine, name + " ok"));
            break;
        case verdict::kind::fault:
            report(with_origin(routine, name + " FAULT " + v.words));
            faulty = true;
            if (!again_said && v.failing_call) {
                report("    again, alone: " + std::string(program) + " --call " + name + " " +
                       std::to_string(*v.failing_call));
                again_said = true;
            }
            break;
        case verdict::kind::not_checked:
            report(with_origin(routine, name + " " + v.words));
            unchecked = true;
            break;
        }
    }
    return unchecked ? 2 : faulty ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "check_routines";
    const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
    if (arguments.size() == 2 && arguments[0] == "--check"sv) {
        prepare_child_process(false);
        check_in_child(arguments[1]);
        return 0;
    }
    if (!arguments.empty() && arguments[0] == "--call"sv) {
        return arguments.size() == 3 ? call_again(program, arguments[1], arguments[2])
                                     : usage(program);
    }
    if (!arguments.empty() && arguments[0].starts_with('-')) {
        return usage(program);
    }
    return check(program, arguments);
}
