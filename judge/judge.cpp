// The judge: checks a submission's routines without running any of its code in its own process.
// It runs check_routines, linked with the student's routines, as an untrusted child for the
// detailed diagnosis, whose words it believes only to make a routine FAULT; and it calls each
// routine itself, from outside, in a witness process that holds the routines and nothing of the
// checker. It prints check_routines' report, with its exit statuses.
#include "elf_code.h"
#include "host_report.h"
#include "witness.h"
#include "witness_conventions.h"
#include "words.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <random>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::string_view_literals;

// An empty emulator means the witness runs natively under ptrace, empty names mean every routine,
// and empty origins mean no file is read. The target, the witness and the host command must be
// given.
struct options {
    std::string target;
    bool as_json = false;
    std::string emulator;
    std::string witness;
    std::string origins;
    std::vector<std::string> names;
    std::vector<std::string> host_command;
};

int usage() {
    static_cast<void>(std::fputs(
        "usage: judge --target NAME [--json] [--emulator QEMU] [--origins FILE]\n"
        "             --witness WITNESS_HOST [ROUTINE...] -- HOST_COMMAND...\n"
        "Checks the routines linked in WITNESS_HOST by calling them from outside, beside\n"
        "HOST_COMMAND (check_routines linked with the same routines, run with --json),\n"
        "and prints one verdict line per routine, or with --json one JSON document.\n",
        stderr));
    return 2;
}

// Gives nothing for an unknown option, for an option that lacks its value or for a missing
// required part, and the caller then prints the usage. A repeated option keeps its last value.
std::optional<options> read_options(int argc, char** argv) {
    options read;
    for (int index = 1; index < argc; ++index) {
        const std::string_view word = argv[index];
        // With `--target` as the last word this is false, so the word falls through to the test
        // for a leading dash and is refused, and argv is never read past its end.
        const bool has_value = index + 1 < argc;
        if (word == "--") {
            // Every word after `--` belongs to the host command, even one that looks like an
            // option here. Nothing after it leaves the command empty, which is refused below.
            read.host_command.assign(argv + index + 1, argv + argc);
            break;
        }
        if (word == "--json") {
            read.as_json = true;
        } else if (has_value && (word == "--target" || word == "--emulator" ||
                                 word == "--witness" || word == "--origins")) {
            std::string& value = word == "--target"     ? read.target
                                 : word == "--emulator" ? read.emulator
                                 : word == "--witness"  ? read.witness
                                                        : read.origins;
            value = argv[++index];
        } else if (!word.starts_with('-')) {
            read.names.emplace_back(word);
        } else {
            return std::nullopt;
        }
    }
    if (read.target.empty() || read.witness.empty() || read.host_command.empty()) {
        return std::nullopt;
    }
    return read;
}

// The status stays -1 when no process could be started, and errors then holds the reason in the
// judge's own words.
struct host_run {
    std::string output;
    std::string errors;
    int status = -1;
};

// Runs the command in a process group of its own, keeping the first MiB of its output and 64 KiB
// of its errors; the rest is read and dropped, so that it never blocks on a full pipe.
host_run run_host(const std::vector<std::string>& command) {
    host_run run;
    std::array<int, 2> output{};
    std::array<int, 2> errors{};
    // Close-on-exec keeps these four descriptors out of the host: it holds only the copies that
    // dup2 makes at 1 and 2, which do not inherit the flag.
    if (pipe2(output.data(), O_CLOEXEC) != 0 || pipe2(errors.data(), O_CLOEXEC) != 0) {
        run.errors = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    // Taken before the fork, so that the child can tell whether its parent is still the judge. If
    // the judge ended before prctl was called, the death signal would never come, and only the
    // changed parent shows it.
    const pid_t judge = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // In a group of its own, the host is not ended with the judge's: it ends with the judge.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != judge) {
            _exit(127);
        }
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, 0);
        dup2(output[1], 1);
        dup2(errors[1], 2);
        // One element more than the words, left null by the transform, because execvp finds the
        // end of the arguments by a null pointer.
        std::vector<char*> arguments(command.size() + 1, nullptr);
        std::transform(command.begin(), command.end(), arguments.begin(),
                       [](const std::string& word) { return const_cast<char*>(word.c_str()); });
        execvp(arguments[0], arguments.data());
        // Standard error is already the pipe here, so this line arrives in run.errors, and main
        // quotes it as the reason for the missing verdict.
        static_cast<void>(
            std::fprintf(stderr, "cannot run %s: %s\n", arguments[0], std::strerror(errno)));
        // Leaves without running exit handlers or flushing stdio buffers, which are copies of the
        // judge's own.
        _exit(127);
    }
    // The judge must give up its write ends, or the reads below would never meet the end of the
    // stream, even after the host has gone.
    close(output[1]);
    close(errors[1]);
    if (pid < 0) {
        run.errors = std::string("cannot start a process: ") + std::strerror(errno);
        close(output[0]);
        close(errors[0]);
        return run;
    }
    // Parent and child both set the group, so it exists whichever runs first and the kill of the
    // whole group below finds it. Once the child has called exec this call fails, but by then the
    // child has made the group itself.
    setpgid(pid, pid);
    // The same index picks a stream here and its text and limit in kept. A descriptor set to -1
    // marks a closed stream, which poll passes over.
    std::array<pollfd, 2> ends{pollfd{output[0], POLLIN, 0}, pollfd{errors[0], POLLIN, 0}};
    const std::array<std::pair<std::string*, std::size_t>, 2> kept{
        std::pair{&run.output, std::size_t{1} << 20},
        std::pair{&run.errors, std::size_t{64} << 10}};
    // The checker bounds each of its calls; this bounds a checker that never ends.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    int open_ends = 2;
    while (open_ends > 0 && std::chrono::steady_clock::now() < give_up) {
        // The timeout of one second brings the loop back to its deadline even when the host stays
        // silent.
        if (poll(ends.data(), ends.size(), 1000) < 0 && errno != EINTR) {
            break;
        }
        for (std::size_t end = 0; end < ends.size(); ++end) {
            if (ends[end].fd < 0 || ends[end].revents == 0) {
                continue;
            }
            std::array<char, 65536> buffer{};
            // A hang-up also leads to a read, so bytes still in the pipe are taken first, and only
            // a result of zero or an error closes the stream.
            const ssize_t got = read(ends[end].fd, buffer.data(), buffer.size());
            if (got <= 0) {
                close(ends[end].fd);
                ends[end].fd = -1;
                --open_ends;
                continue;
            }
            // The inner min keeps the subtraction from wrapping below zero. With 60,000 bytes of
            // errors kept out of 65,536, a read of 8,000 adds 5,536, and later reads add nothing.
            const auto& [text, most] = kept[end];
            text->append(buffer.data(), std::min(static_cast<std::size_t>(got),
                                                 most - std::min(most, text->size())));
        }
    }
    // Ends whatever is left in the group, including processes the host started, and a host that
    // outlived the deadline, so that waitpid cannot hang. It comes before waitpid because until
    // then the child's number cannot be reused.
    kill(-pid, SIGKILL);
    for (const pollfd& end : ends) {
        if (end.fd >= 0) {
            close(end.fd);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // An exit status is kept as it is, and an end by signal is told as a shell does: SIGKILL, 9,
    // gives 128 + 9 = 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// At most one of raw_input and host_shown is set, depending on whose fault is reported. The status
// is one of ok, fault, not_submitted and cannot_check, which main compares to choose its exit
// status.
struct record {
    std::string name;
    std::string status;
    std::string message;
    std::optional<std::string> raw_input; // a call's text, as the judge made it
    std::optional<host_input> host_shown; // the input as check_routines showed it
    std::optional<std::string> again;
    std::optional<std::string> file;
    std::string origin;
    bool calls_outside = false;
};

record record_of(std::string_view name, std::string status, std::string message) {
    record r;
    r.name = name;
    r.status = std::move(status);
    r.message = std::move(message);
    return r;
}

std::string json_or_null(const std::optional<std::string>& value) {
    return value ? json_string(*value) : "null";
}

std::string json_of(const record& r) {
    std::string input = "null";
    if (r.raw_input) {
        // The first and last characters of the quoted form are cut off, since json_string puts its
        // own quotation marks around the text.
        const std::string shown = quoted(*r.raw_input);
        input = "{\"text\": " + json_string(std::string_view(shown).substr(1, shown.size() - 2)) +
                ", \"bytes\": " + json_string(hex(*r.raw_input)) +
                ", \"length\": " + std::to_string(r.raw_input->size()) + "}";
    } else if (r.host_shown) {
        input = "{\"text\": " + json_string(r.host_shown->text) +
                ", \"bytes\": " + json_string(r.host_shown->bytes) +
                ", \"length\": " + std::to_string(r.host_shown->length) + "}";
    }
    return "{\"name\": " + json_string(r.name) + ", \"status\": " + json_string(r.status) +
           ", \"message\": " + json_string(r.message) + ", \"input\": " + input +
           ", \"again\": " + json_or_null(r.again) + ", \"file\": " + json_or_null(r.file) +
           ", \"calls_outside_at_run_time\": " + (r.calls_outside ? "true" : "false") + "}";
}

// Only a fault gets a word of its own before the message; the other messages speak for themselves.
// A routine named f gives `f ok`, `f not checked: ...` or `f FAULT ...`.
std::string text_of(const record& r) {
    std::string text = r.name + (r.status == "fault" ? " FAULT " : " ") + r.message;
    if (r.calls_outside) {
        text += "; calls code outside your files at run time";
    }
    if (!r.origin.empty()) {
        text += " [" + r.origin + "]";
    }
    text += '\n';
    if (r.again) {
        text += "    again, alone: " + *r.again + "\n";
    }
    return text;
}

// The origins the build found for the routines (`name: origin` a line): the build's own words,
// never the checked process's.
std::vector<std::pair<std::string, std::string>> read_origins(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> origins;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // Splits at the first colon and blank only, so `f: a: b` gives the name `f` and the origin
        // `a: b`. A line without them is skipped.
        const auto colon = line.find(": ");
        if (colon != std::string::npos) {
            origins.emplace_back(line.substr(0, colon), sanitised(line.substr(colon + 2)));
        }
    }
    return origins;
}

// The first record of a name counts if the host reports it twice. The pointer leads into the given
// vector, which must outlive it unchanged.
const host_record* host_verdict(const std::vector<host_record>& records, std::string_view name) {
    const auto found = std::find_if(records.begin(), records.end(),
                                    [&](const host_record& r) { return r.name == name; });
    return found == records.end() ? nullptr : &*found;
}

// Any status word but these two counts as no verdict, just as a missing record does, so a host
// cannot bring in a status of its own.
bool usable(const host_record* host) {
    return host != nullptr && (host->status == "ok" || host->status == "fault");
}

// The checker's verdict; with `all_believed`, where there is no other, its word that a routine
// was not submitted or not checked too.
record from_host(std::string_view name, const host_record* host, const std::string& why,
                 bool all_believed = false) {
    record r = record_of(name, "cannot_check", "not checked: " + why);
    if (all_believed && host != nullptr &&
        (host->status == "not_submitted" || host->status == "cannot_check")) {
        r.status = host->status;
        r.message = host->message;
    } else if (usable(host)) {
        r.status = host->status;
        // For ok the judge writes its own word, and the host's message is dropped.
        r.message = host->status == "ok" ? "ok" : host->message;
        if (host->status == "fault") {
            r.host_shown = host->input;
            r.again = host->again;
        }
    }
    return r;
}

// The verdict of both: a fault found by either, ok only when both found none.
record combined(std::string_view name, const host_record* host, const witness_verdict& witness,
                const std::string& host_silence) {
    // Starts from cannot_check, so that a path which settles nothing never passes as ok.
    record r = record_of(name, "cannot_check", "not checked: " + witness.words);
    switch (witness.kind) {
    case witness_verdict::kind::not_submitted:
        r.status = "not_submitted";
        r.message = witness.words;
        return r;
    case witness_verdict::kind::cannot_check:
        return r;
    case witness_verdict::kind::ok:
    case witness_verdict::kind::fault:
        break;
    }
    // The host's fault goes first because it brings its detailed message, its input and the
    // repeated call. The witness's fault stands when the host found none or was silent, and a
    // host's ok counts only here, after the witness found no fault either.
    if (usable(host) && host->status == "fault") {
        r = from_host(name, host, "");
    } else if (witness.kind == witness_verdict::kind::fault) {
        r.status = "fault";
        r.message = witness.words;
        r.raw_input = witness.input;
    } else if (usable(host)) {
        r.status = "ok";
        r.message = "ok";
    } else {
        // The witness found no fault but the host gave no usable verdict: the status stays
        // cannot_check, and the message now gives the host's silence as the reason.
        r.message = "not checked: " + host_silence;
    }
    r.calls_outside = witness.calls_outside;
    return r;
}

// The sixth byte of an ELF header gives the byte order, and 2 means big-endian. A file that cannot
// be opened or is shorter than six bytes gives false.
bool big_endian_elf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::array<char, 6> start{};
    file.read(start.data(), start.size());
    return file && start[5] == 2;
}

} // namespace

int main(int argc, char** argv) {
    // Nothing else of this user's may read or write the judge's memory.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const auto read = read_options(argc, argv);
    if (!read) {
        return usage();
    }
    const judged_target* target = judged_target_named(read->target);
    const std::vector<std::string_view> all = routine_names();
    if (target == nullptr ||
        std::any_of(read->names.begin(), read->names.end(), [&](const std::string& name) {
            return std::find(all.begin(), all.end(), name) == all.end();
        })) {
        return usage();
    }
    // Holds indexes into routine_names(), which witness_routine takes as they are. The report
    // therefore follows that table's order: asking for the third routine and then the first gives
    // rows 0 and 2, and a name given twice is checked once.
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < all.size(); ++row) {
        if (read->names.empty() ||
            std::find(read->names.begin(), read->names.end(), all[row]) != read->names.end()) {
            rows.push_back(row);
        }
    }

    std::vector<std::string> command = read->host_command;
    command.emplace_back("--json");
    // The host gets the same names, so that both verdicts cover the same routines.
    command.insert(command.end(), read->names.begin(), read->names.end());
    const host_run host = run_host(command);
    const std::vector<host_record> host_records = read_host_report(host.output);
    // Without a line feed, find gives npos and substr takes the whole text. The line comes from
    // the untrusted child, so it passes through sanitised before it can enter a message.
    const auto first_error_line = sanitised(host.errors.substr(0, host.errors.find('\n')));
    const std::string host_silence =
        "check_routines gave no verdict" +
        (first_error_line.empty() ? std::string() : " (" + first_error_line + ")");

    witness_setting setting{};
    if (target->convention != nullptr) {
        setting.convention = target->convention;
        const std::string emulator = read->emulator;
        const std::string program = read->witness;
        // Holds copies of both strings, so that a process can be started whenever the setting is
        // used, independently of the options.
        setting.start = [emulator, program] {
            return emulator.empty() ? start_traced(program) : start_emulated(emulator, program);
        };
        std::string why;
        if (auto code = executable_segments(program, why)) {
            setting.own_code = std::move(*code);
        }
        // A four-byte word without an emulator means an i386 program run natively. A 32-bit target
        // under an emulator gives false.
        setting.system_calls_numbered_as_i386 =
            target->convention->word_bytes == 4 && emulator.empty();
        setting.big_endian = big_endian_elf(program);
        setting.seed = std::random_device()();
    }
    // The decltype only names the type and calls nothing, so without an origins file this is an
    // empty list.
    const auto origins =
        read->origins.empty() ? decltype(read_origins("")){} : read_origins(read->origins);

    std::vector<record> records;
    for (const std::size_t row : rows) {
        const std::string_view name = all[row];
        const host_record* on_host = host_verdict(host_records, name);
        // Where the judge has no convention to call by (Windows, under Wine), the checker's words
        // are all there is: passed on as they are.
        record r = target->convention == nullptr
                       ? from_host(name, on_host, host_silence, true)
                       : combined(name, on_host, witness_routine(row, setting), host_silence);
        const auto origin = std::find_if(origins.begin(), origins.end(),
                                         [&](const auto& entry) { return entry.first == name; });
        if (origin != origins.end()) {
            r.origin = origin->second;
            // An origin that starts this way is shown in the text report but is no file of the
            // student's, so the JSON file stays null.
            if (!r.origin.starts_with("the project's ")) {
                r.file = r.origin;
            }
        } else if (on_host != nullptr && on_host->file) {
            // Only where the build names no origin is the file the host reported used.
            r.file = on_host->file;
            r.origin = *on_host->file;
        }
        if (r.status == "not_submitted") {
            r.file.reset();
        }
        records.push_back(std::move(r));
    }

    std::string report;
    if (read->as_json) {
        report = "{\"version\": 1, \"routines\": [";
        for (std::size_t index = 0; index < records.size(); ++index) {
            report += (index == 0 ? "\n  " : ",\n  ") + json_of(records[index]);
        }
        report += "\n]}\n";
    } else {
        for (const record& r : records) {
            report += text_of(r);
        }
    }
    // fputs may only fill the buffer, so a full disk or closed output can first show at the flush.
    // Status 2 keeps a lost report from looking like a pass.
    if (std::fputs(report.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        static_cast<void>(
            std::fprintf(stderr, "judge: cannot write the report: %s\n", std::strerror(errno)));
        return 2;
    }
    // As check_routines does, a check that could not be made is said on standard error too.
    const auto unchecked = std::find_if(records.begin(), records.end(),
                                        [](const record& r) { return r.status == "cannot_check"; });
    // Only the first such routine is named here; the report holds them all.
    if (unchecked != records.end()) {
        static_cast<void>(std::fprintf(stderr, "judge: %s %s\n", unchecked->name.c_str(),
                                       unchecked->message.c_str()));
    }
    const auto any = [&](std::string_view status) {
        return std::any_of(records.begin(), records.end(),
                           [&](const record& r) { return r.status == status; });
    };
    // An incomplete check outweighs a fault: one fault beside one routine not submitted gives 2, a
    // fault among routines that are otherwise ok gives 1, and all ok gives 0.
    return any("cannot_check") || any("not_submitted") ? 2 : any("fault") ? 1 : 0;
}
