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

// Makes the request's calls in this process, and names the first fault; `made_again` for a call
// made again by hand.
std::optional<found_fault> run_calls(const check_request& request, bool made_again = false) {
    const pages memory = map_checker_pages();
    if (request.readable_guards) {
        make_guards_readable(memory);
    }
    call_setting setting{&memory, {}, made_again};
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

// A routine whose address is null: the grading kit refers to the routines weakly, and one that
// the student's files leave out is not there to call.
bool submitted(const routine_row& row) {
    return row.address != nullptr;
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
        std::copy_if(owners_.begin(), owners_.end(), std::back_inserter(watched),
                     [&](std::size_t owner) {
                         return submitted(routine_table()[owner]) &&
                                owner_verdict(owner).kind == verdict::kind::ok;
                     });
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

// Text for the report, or an end with status 2 when it cannot be written.
void report(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        const int error = errno;
        static_cast<void>(std::fprintf(stderr, "check_routines: cannot write the report: %s\n",
                                       std::strerror(error)));
        std::exit(2);
    }
}

// What the report says of one routine, as a line of text or as JSON.
struct routine_record {
    std::string name;
    std::string_view status;          // "ok", "fault", "not_submitted" or "cannot_check"
    std::string message;              // the words after the name, and after FAULT
    std::optional<std::string> input; // the input of the call that shows the fault
    std::optional<std::string> again; // the command that makes that call again alone
    std::string_view origin;
};

// In a build on a user's files, the origin names the file that defines the routine, or says that
// the project's version stands in for it (tools/routine_files).
std::optional<std::string_view> user_file(std::string_view origin) {
    if (origin.empty() || origin.starts_with("the project's ")) {
        return std::nullopt;
    }
    return origin;
}

std::string text_of(const routine_record& record) {
    std::string text = record.name + (record.status == "fault" ? " FAULT " : " ") + record.message;
    if (!record.origin.empty()) {
        text += " [" + std::string(record.origin) + "]";
    }
    text += '\n';
    if (record.again) {
        text += "    again, alone: " + *record.again + "\n";
    }
    return text;
}

template <typename value_type> std::string json_or_null(const std::optional<value_type>& value) {
    return value ? json_string(*value) : "null";
}

std::string json_of(const routine_record& record) {
    std::string input = "null";
    if (record.input) {
        const std::string shown = quoted(*record.input);
        input = "{\"text\": " + json_string(std::string_view(shown).substr(1, shown.size() - 2)) +
                ", \"bytes\": " + json_string(hex(*record.input)) +
                ", \"length\": " + std::to_string(record.input->size()) + "}";
    }
    return "{\"name\": " + json_string(record.name) +
           ", \"status\": " + json_string(record.status) +
           ", \"message\": " + json_string(record.message) + ", \"input\": " + input +
           ", \"again\": " + json_or_null(record.again) +
           ", \"file\": " + json_or_null(user_file(record.origin)) + "}";
}

std::string json_document(const std::vector<routine_record>& records) {
    std::string json = "{\"version\": 1, \"routines\": [";
    for (std::size_t index = 0; index < records.size(); ++index) {
        json += (index == 0 ? "\n  " : ",\n  ") + json_of(records[index]);
    }
    return json + "\n]}\n";
}

routine_record not_submitted_record(const routine_row& row) {
    return {std::string(row.name), "not_submitted", "not submitted: your files do not define it",
            std::nullopt,          std::nullopt,    routine_origin(row.name)};
}

int usage(const char* program) {
    std::string names;
    for (const routine_row& row : routine_table()) {
        names += ' ';
        names += row.name;
    }
    static_cast<void>(
        std::fprintf(stderr,
                     "usage: %s [--json] [ROUTINE...]\n"
                     "       %s --call ROUTINE CALL\n"
                     "Checks the linked routines, or those named, one line for each, or with\n"
                     "--json one JSON document for all; --call makes one call of a check again,\n"
                     "in the foreground.\n"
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
    const routine_row& routine = routine_table()[*row];
    if (!submitted(routine)) {
        report(text_of(not_submitted_record(routine)));
        return 2;
    }
    routine_checks checks;
    check_request request;
    request.row = *row;
    request.only_call = index;
    request.watched_owners = checks.watched_by(*row);
    prepare_child_process(true);
    const auto found = run_calls(request, true);
    routine_record record{std::string(routine.name),
                          found ? "fault" : "ok",
                          found ? found->words : "ok",
                          std::nullopt,
                          std::nullopt,
                          routine_origin(routine.name)};
    report(text_of(record));
    return found ? 1 : 0;
}

routine_record record_of(const routine_row& routine, const verdict& v) {
    routine_record record{std::string(routine.name),   "ok", "ok", std::nullopt, std::nullopt,
                          routine_origin(routine.name)};
    switch (v.kind) {
    case verdict::kind::ok:
        break;
    case verdict::kind::fault:
        record.status = "fault";
        record.message = v.words;
        if (v.failing_call) {
            record.input = plan(routine).at(*v.failing_call).text;
        }
        break;
    case verdict::kind::not_checked:
        record.status = "cannot_check";
        record.message = v.words;
        break;
    }
    return record;
}

int check(const char* program, std::span<const std::string_view> names, bool as_json) {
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
    std::vector<routine_record> records;
    bool again_said = false;
    for (const std::size_t row : rows) {
        const routine_row& routine = routine_table()[row];
        if (!submitted(routine)) {
            records.push_back(not_submitted_record(routine));
        } else {
            const verdict v = checks.verdict_on(row);
            records.push_back(record_of(routine, v));
            if (!again_said && v.kind == verdict::kind::fault && v.failing_call) {
                records.back().again = std::string(program) + " --call " +
                                       std::string(routine.name) + " " +
                                       std::to_string(*v.failing_call);
                again_said = true;
            }
        }
        if (!as_json) {
            report(text_of(records.back()));
        }
    }
    if (as_json) {
        report(json_document(records));
    }
    const auto any = [&](std::string_view status) {
        return std::any_of(records.begin(), records.end(),
                           [&](const routine_record& record) { return record.status == status; });
    };
    return any("cannot_check") || any("not_submitted") ? 2 : any("fault") ? 1 : 0;
}

} // namespace

// Never inlined nor left out, whatever the optimiser makes of an empty function: the debugger
// needs the call to stop at.
extern "C" [[gnu::noinline]] void call_made_again() {
#if defined(__GNUC__)
    asm volatile("" ::: "memory");
#endif
}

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
    const bool as_json = !arguments.empty() && arguments[0] == "--json"sv;
    const std::span<const std::string_view> names = std::span(arguments).subspan(as_json ? 1 : 0);
    if (!names.empty() && names[0].starts_with('-')) {
        return usage(program);
    }
    return check(program, names, as_json);
}
