// Checks whichever implementation of the routines is linked and names the first fault of each,
// one line per routine. Each routine's calls run in a child process that announces every call
// before making it, so that a crash, a hang or an exit is put down to the call that caused it.
#include "calls.h"
#include "child.h"
#include "placement.h"
#include "platform.h"
#include "protocol.h"
#include "routine_origins.h"
#include "routine_table.h"
#include "words.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace std::string_view_literals;

// cppcheck reads neither member as used, both read through the optional run_calls gives back.
struct found_fault {
    std::size_t call;  // cppcheck-suppress unusedStructMember
    std::string words; // cppcheck-suppress unusedStructMember
};

// Makes the request's calls in this process, and names the first fault.
std::optional<found_fault> run_calls(const check_request& request) {
    const pages memory = map_checker_pages();
    if (request.readable_guards) {
        make_guards_readable(memory);
    }
    call_setting setting{&memory, {}};
    for (const std::size_t owner : request.watched_owners) {
        if (const char* area = find_owners_area(memory, owner)) {
            setting.others_areas.push_back({owner, area});
        }
    }
    const std::vector<call_case> calls = plan(routine_table()[request.row]);
    for (std::size_t index = 0; index < calls.size(); ++index) {
        if (request.only_call && index != *request.only_call) {
            continue;
        }
        if (const fault f = make_call(request.row, index, calls[index], setting)) {
            return found_fault{index, *f};
        }
    }
    return std::nullopt;
}

// What the child process runs: the calls of the request the parent passed it, the last line it
// sends the verdict.
void carry_out_request(std::string_view argument) {
    const reading<check_request> request = read_request(argument);
    const auto known = [](std::size_t row) { return row < routine_table().size(); };
    if (!request.value || !known(request.value->row) ||
        !std::all_of(request.value->watched_owners.begin(), request.value->watched_owners.end(),
                     known)) {
        cannot_check("the checker's child was given \"" + std::string(argument) +
                     "\": " + (request.value ? "no such routine" : request.error));
    }
    const auto found = run_calls(*request.value);
    if (found) {
        send(fault_line{found->call, found->words});
    } else {
        send(ok_line{});
    }
}

// Where the call faults with the inaccessible pages readable, from its text.
std::optional<std::intptr_t> fault_on_readable_guards(std::size_t row, std::size_t call) {
    check_request request;
    request.row = row;
    request.only_call = call;
    request.readable_guards = true;
    const child_outcome again = run_in_child(request_text(request), carry_out_request, quiet_limit);
    const auto* const calling =
        again.last_line ? std::get_if<calling_line>(&*again.last_line) : nullptr;
    if (!again.crashed || !again.crashed->address || calling == nullptr) {
        return std::nullopt;
    }
    return static_cast<std::intptr_t>(*again.crashed->address - calling->at.text);
}

// The verdict on all the calls of a routine, made in a child process, watching the areas of
// the owners given.
verdict verdict_from_child(std::size_t row, const std::vector<std::size_t>& watched_owners) {
    check_request request;
    request.row = row;
    request.watched_owners = watched_owners;
    return read_verdict(row, run_in_child(request_text(request), carry_out_request, quiet_limit),
                        fault_on_readable_guards);
}

// The routines' checks, each in a child process. Each area owner's own check comes first,
// watching no other area; the other routines' calls watch an owner's area only when its own
// check found no fault: a faulty one may give back an address that cannot even be read. An
// owner's verdict, once found, is kept for its own line.
class routine_checks {
  public:
    // The owners whose areas the calls of `row` watch: every sound one, unless `row` owns one.
    std::vector<std::size_t> watched_by(std::size_t row) {
        std::vector<std::size_t> watched;
        if (is_owner(row)) {
            return watched;
        }
        std::copy_if(
            owners_.begin(), owners_.end(), std::back_inserter(watched),
            [&](std::size_t owner) { return owner_verdict(owner).kind == verdict::kind::ok; });
        return watched;
    }

    verdict verdict_on(std::size_t row) {
        return is_owner(row) ? owner_verdict(row) : verdict_from_child(row, watched_by(row));
    }

  private:
    bool is_owner(std::size_t row) const {
        return std::find(owners_.begin(), owners_.end(), row) != owners_.end();
    }

    const verdict& owner_verdict(std::size_t owner) {
        auto found = verdicts_.find(owner);
        if (found == verdicts_.end()) {
            found = verdicts_.emplace(owner, verdict_from_child(owner, {})).first;
        }
        return found->second;
    }

    std::vector<std::size_t> owners_ = area_owners();
    std::map<std::size_t, verdict> verdicts_;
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
// as in the check, it watches the areas of the sound area owners.
int call_again(const char* program, std::string_view name, std::string_view call) {
    const auto row = row_named(name);
    std::uint64_t index = 0;
    if (!row || !read_number(call, index) || index >= plan(routine_table()[*row]).size()) {
        return usage(program);
    }
    routine_checks checks;
    check_request request;
    request.row = *row;
    request.only_call = index;
    request.watched_owners = checks.watched_by(*row);
    prepare_child_process(true);
    const std::string_view routine = routine_table()[*row].name;
    const auto found = run_calls(request);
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
    routine_checks checks;
    bool faulty = false;
    bool unchecked = false;
    bool again_said = false;
    for (const std::size_t row : rows) {
        const routine_row& routine = routine_table()[row];
        const verdict v = checks.verdict_on(row);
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
        carry_out_request(arguments[1]);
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
