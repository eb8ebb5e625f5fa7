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
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

// What a child process runs, as its argument names it: "copy_into" for all the calls of a
// routine, "copy_into:412" for one of them; with ":watched" the calls watch the area owner's
// area, with ":readable" the inaccessible pages are readable.
struct child_task {
    std::size_t row = 0;
    std::optional<std::size_t> only_call;
    bool watch_area = false;
    bool readable_guards = false;
};

constexpr std::string_view watched_word = "watched";
constexpr std::string_view readable_word = "readable";

std::string task_argument(const child_task& task) {
    std::string argument(routine_table()[task.row].name);
    if (task.only_call) {
        argument += ':';
        argument += std::to_string(*task.only_call);
    }
    if (task.watch_area) {
        argument += ':';
        argument += watched_word;
    }
    if (task.readable_guards) {
        argument += ':';
        argument += readable_word;
    }
    return argument;
}

std::optional<child_task> read_task(std::string_view argument) {
    const auto colon = argument.find(':');
    const auto row = row_named(argument.substr(0, colon));
    if (!row) {
        return std::nullopt;
    }
    child_task task;
    task.row = *row;
    while (colon != std::string_view::npos && !argument.empty()) {
        argument.remove_prefix(std::min(argument.size(), argument.find(':') + 1));
        const std::string_view word = argument.substr(0, argument.find(':'));
        std::uint64_t call = 0;
        if (word == watched_word) {
            task.watch_area = true;
        } else if (word == readable_word) {
            task.readable_guards = true;
        } else if (!task.only_call && read_number(word, call)) {
            task.only_call = call;
        } else {
            return std::nullopt;
        }
        if (word.size() == argument.size()) {
            break;
        }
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
    const call_setting setting{&memory, task.watch_area ? find_owners_area(memory) : nullptr};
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
    child_task task;
    task.row = row;
    task.only_call = call;
    task.readable_guards = true;
    return run_in_child(task_argument(task), check_in_child, quiet_limit).crashed.has_value();
}

// The verdict on all the calls of a routine, made in a child process.
verdict verdict_on(std::size_t row, bool watch_area) {
    child_task task;
    task.row = row;
    task.watch_area = watch_area;
    return verdict_of(row, run_in_child(task_argument(task), check_in_child, quiet_limit),
                      writes_on_readable_guard);
}

// The other routines' calls watch the area owner's area only when the owner's own check found
// no fault: a faulty one may give back an address that cannot even be read. Its verdict, once
// found, is kept for its own line.
class area_owner_check {
  public:
    bool watch_for(std::size_t row) {
        if (!owner_ || row == *owner_) {
            return false;
        }
        return verdict_of_owner().kind == verdict::kind::ok;
    }
    const verdict& verdict_of_owner() {
        if (!verdict_) {
            verdict_ = verdict_on(*owner_, false);
        }
        return *verdict_;
    }
    bool is_owner(std::size_t row) const {
        return owner_ && row == *owner_;
    }

  private:
    std::optional<std::size_t> owner_ = area_owner();
    std::optional<verdict> verdict_;
};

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
        names += ' ';
        names += row.name;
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

// `--call ROUTINE CALL`: that one call, in this process and nothing caught, for a debugger;
// as in the check, it watches the area owner's area when the owner is sound.
int call_again(const char* program, std::string_view name, std::string_view call) {
    const auto row = row_named(name);
    std::uint64_t index = 0;
    if (!row || !read_number(call, index) || index >= plan(routine_table()[*row]).size()) {
        return usage(program);
    }
    child_task task;
    task.row = *row;
    task.only_call = index;
    area_owner_check owner;
    task.watch_area = owner.watch_for(*row);
    prepare_child_process(true);
    const std::string_view routine = routine_table()[*row].name;
    const auto found = run_calls(task);
    report(with_origin(routine_table()[*row],
                       std::string(routine) + (found ? " FAULT " + found->words : " ok")));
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
    area_owner_check owner;
    bool faulty = false;
    bool unchecked = false;
    bool again_said = false;
    for (const std::size_t row : rows) {
        const routine_row& routine = routine_table()[row];
        const verdict v =
            owner.is_owner(row) ? owner.verdict_of_owner() : verdict_on(row, owner.watch_for(row));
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
