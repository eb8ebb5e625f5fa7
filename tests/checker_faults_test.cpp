// check_routines under faults of its surroundings rather than of the routines: signals to the
// checker, a stop longer than its time limit, too little memory, a report nobody can take.
#include "named_cases.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using named_cases::PrintTo;

// A checker on the project's routines; one on a count_length that takes a millisecond a call,
// whose check lasts a second or more; one on a count_length that never returns; and one on a
// count_length that spends a millisecond of CPU time a call, a few seconds in all.
constexpr const char* checker = CHECKER_PATH;
constexpr const char* slow_checker = SLOW_CHECKER_PATH;
constexpr const char* spinning_checker = SPINNING_CHECKER_PATH;
constexpr const char* busy_checker = BUSY_CHECKER_PATH;

struct how_to_start {
    const char* output = nullptr;                   // a file for standard output, else a pipe
    rlim_t address_space = 0;                       // a limit on the address space, else none
    rlim_t open_files = 0;                          // a limit on the descriptors open, else none
    std::optional<rlimit> cpu_time = std::nullopt;  // a limit on CPU time, else none
    std::optional<rlim_t> file_size = std::nullopt; // a limit on the size of files written
};

struct started {
    pid_t pid = -1;
    int output = -1; // the pipes from standard output and standard error; -1 for none
    int errors = -1;
};

// Starts `program` in a process group of its own, with the ending signals at their defaults
// whatever this test was started with.
started start(const char* program, const how_to_start& how = {}) {
    int output[2];
    int errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return {};
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGTSTP}) {
            static_cast<void>(std::signal(signal, SIG_DFL));
        }
        const int out = how.output != nullptr ? open(how.output, O_WRONLY) : output[1];
        dup2(out, STDOUT_FILENO);
        dup2(errors[1], STDERR_FILENO);
        close_range(3, ~0U, 0); // whatever this test was given, the checker is not
        if (how.address_space != 0) {
            const rlimit limit{how.address_space, how.address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (how.open_files != 0) {
            const rlimit limit{how.open_files, how.open_files};
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (how.cpu_time) {
            setrlimit(RLIMIT_CPU, &*how.cpu_time);
        }
        if (how.file_size) {
            const rlimit limit{*how.file_size, *how.file_size};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(output[1]);
    close(errors[1]);
    return {pid, output[0], errors[0]};
}

std::string read_all(int descriptor) {
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(descriptor, buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    close(descriptor);
    return text;
}

struct finished {
    int status = 0; // as waitpid() gives it
    std::string output;
    std::string errors;
};

finished finish(const started& run) {
    finished done;
    done.output = read_all(run.output);
    done.errors = read_all(run.errors);
    while (waitpid(run.pid, &done.status, 0) < 0 && errno == EINTR) {
    }
    return done;
}

// The child the checker runs its checks in, once there is one; -1 when none comes in 5 s.
pid_t child_of(pid_t parent) {
    const std::string children =
        "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    for (auto waited = std::chrono::milliseconds(0); waited < std::chrono::seconds(5);
         waited += std::chrono::milliseconds(10)) {
        std::ifstream listed(children);
        pid_t child = -1;
        if (listed >> child) {
            return child;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// Alive and not a zombie: a child whose parent was killed outright stays a zombie until the
// system's first process reaps it.
bool process_runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const auto state = line.rfind(") ");
    return state != std::string::npos && line.compare(state + 2, 1, "Z") != 0 &&
           line.compare(state + 2, 1, "X") != 0;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Each line says `ok` after its routine's name, in the routines' order.
void expect_only_ok_lines(const std::string& output) {
    constexpr std::array<std::string_view, 4> names{"count_length", "copy_into", "upper_to_scratch",
                                                    "upper_in_place"};
    const auto lines = lines_of(output);
    ASSERT_LE(lines.size(), names.size()) << output;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        EXPECT_TRUE(lines[index].starts_with(std::string(names[index]) + " ok")) << output;
    }
}

class ending_signal : public testing::TestWithParam<int> {};

TEST_P(ending_signal, ends_the_checker_by_that_signal_and_its_child_first) {
    const started run = start(spinning_checker);
    const pid_t child = child_of(run.pid);
    ASSERT_GT(child, 0);
    kill(run.pid, GetParam());
    const finished done = finish(run);
    EXPECT_TRUE(WIFSIGNALED(done.status) && WTERMSIG(done.status) == GetParam())
        << "status " << done.status << "\n"
        << done.errors;
    // Ended, it may stay a zombie for a moment until whoever adopted it reaps it.
    for (auto waited = std::chrono::milliseconds(0);
         waited < std::chrono::seconds(1) && process_runs(child);
         waited += std::chrono::milliseconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(process_runs(child)) << "the child " << child << " outlived the checker";
    if (process_runs(child)) {
        kill(child, SIGKILL);
    }
}

INSTANTIATE_TEST_SUITE_P(checker, ending_signal, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(checker, killed_outright_takes_its_child_with_it) {
    const started run = start(spinning_checker);
    const pid_t child = child_of(run.pid);
    ASSERT_GT(child, 0);
    kill(run.pid, SIGKILL);
    // Not reading to the end: the child holds the pipes' other ends as long as it runs.
    close(run.output);
    close(run.errors);
    int status = 0;
    waitpid(run.pid, &status, 0);
    for (auto waited = std::chrono::milliseconds(0);
         waited < std::chrono::seconds(1) && process_runs(child);
         waited += std::chrono::milliseconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(process_runs(child)) << "the child " << child << " outlived the checker";
    if (process_runs(child)) {
        kill(child, SIGKILL);
    }
}

// As Ctrl+Z and, after a while, fg: the time stopped is not the routine's.
TEST(checker, stopped_longer_than_its_time_limit_and_continued_judges_as_before) {
    const started run = start(slow_checker);
    ASSERT_GT(child_of(run.pid), 0);
    kill(-run.pid, SIGTSTP);
    int status = 0;
    ASSERT_EQ(waitpid(run.pid, &status, WUNTRACED), run.pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    std::this_thread::sleep_for(std::chrono::seconds(6)); // longer than the 5 s a call may take
    kill(-run.pid, SIGCONT);
    const finished done = finish(run);
    EXPECT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 0) << done.errors;
    EXPECT_EQ(lines_of(done.output).size(), 4U) << done.output;
    expect_only_ok_lines(done.output);
}

// As kill -STOP to the child alone, the checker running on: the time stopped is not the
// routine's either.
TEST(checker, with_its_child_stopped_longer_than_its_time_limit_and_continued_judges_as_before) {
    const started run = start(slow_checker);
    const pid_t child = child_of(run.pid);
    ASSERT_GT(child, 0);
    kill(child, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(6)); // longer than the 5 s a call may take
    kill(child, SIGCONT);
    const finished done = finish(run);
    EXPECT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 0) << done.errors;
    EXPECT_EQ(lines_of(done.output).size(), 4U) << done.output;
    expect_only_ok_lines(done.output);
}

TEST(checker, with_its_report_on_a_full_disk_ends_with_status_2_and_says_so) {
    if (access("/dev/full", W_OK) != 0) {
        GTEST_SKIP() << "no /dev/full";
    }
    const finished done = finish(start(checker, {.output = "/dev/full"}));
    EXPECT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 2) << done.errors;
    EXPECT_NE(done.errors, "");
}

// As `ulimit -f 0` with the report sent to a file: the write fails, and says so, rather than the
// checker ending by SIGXFSZ.
TEST(checker, with_its_report_past_the_file_size_limit_ends_with_status_2_and_says_so) {
    char report[] = "/tmp/check_routines_report_XXXXXX";
    const int made = mkstemp(report);
    if (made >= 0) {
        close(made);
    }
    ASSERT_GE(made, 0);
    const finished done = finish(start(checker, {.output = report, .file_size = 0}));
    unlink(report);
    EXPECT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 2)
        << "status " << done.status << "\n"
        << done.errors;
    EXPECT_EQ(done.errors, "check_routines: cannot write the report: File too large\n");
}

struct cpu_limit_case {
    const char* name;
    rlimit limit;
    const char* errors; // empty: checked as with no limit
};

class cpu_time_limit : public testing::TestWithParam<cpu_limit_case> {};

// A limit the checker inherits lower than the 60 s its child may take ends a correct routine's
// check half-way, which says nothing of the routine; a soft limit with room above it the child
// raises for itself.
TEST_P(cpu_time_limit, too_short_for_a_check_says_it_cannot_check_and_judges_nothing) {
    const finished done = finish(start(busy_checker, {.cpu_time = GetParam().limit}));
    if (std::string_view(GetParam().errors).empty()) {
        EXPECT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 0) << done.errors;
        EXPECT_EQ(lines_of(done.output).size(), 4U) << done.output;
        expect_only_ok_lines(done.output);
        return;
    }
    EXPECT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 2)
        << "status " << done.status << "\n"
        << done.errors;
    EXPECT_EQ(done.errors, GetParam().errors);
    EXPECT_EQ(done.output, "");
}

INSTANTIATE_TEST_SUITE_P(
    checker, cpu_time_limit,
    testing::Values(
        cpu_limit_case{"hard_at_the_soft_one",
                       {1, 1},
                       "check_routines: cannot check: the CPU time limit (ulimit -t) of 1 s is "
                       "too short for a check\n"},
        cpu_limit_case{"hard_just_above",
                       {1, 2},
                       "check_routines: cannot check: the CPU time limit (ulimit -t) of 1 s is "
                       "too short for a check\n"},
        cpu_limit_case{"soft_only", {1, RLIM_INFINITY}, ""}),
    named_cases::case_name);

// Standard input, output and error, and one more descriptor to load libraries with: too few
// for the pipe to a child.
TEST(checker, short_of_descriptors_says_it_cannot_check_and_judges_nothing) {
    const finished done = finish(start(checker, {.open_files = 4}));
    EXPECT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 2) << done.status;
    EXPECT_EQ(done.errors, "check_routines: cannot check: pipe: Too many open files\n");
    EXPECT_EQ(done.output, "");
}

// The smallest address space the checker starts in: from there up, each size either lets it
// check all four routines, or it says on standard error that it cannot check, with no verdict
// for the routines it did not check, and ends with status 2.
TEST(checker, short_of_memory_says_it_cannot_check_and_judges_nothing_unchecked) {
#if defined(SANITIZED)
    GTEST_SKIP() << "the sanitizers need more address space than any limit that shows this";
#else
    constexpr rlim_t megabyte = rlim_t{1024} * 1024;
    const auto run_in = [](rlim_t size) { return finish(start(checker, {.address_space = size})); };
    const auto starts = [](const finished& done) {
        return !(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 127);
    };
    rlim_t size = megabyte;
    while (size < 64 * megabyte && !starts(run_in(size + megabyte / 2))) {
        size += megabyte / 2;
    }
    // From half a megabyte below where it first started, in small steps until it checks all.
    int cannot = 0;
    for (; size < 64 * megabyte; size += megabyte / 16) {
        const finished done = run_in(size);
        if (!starts(done)) {
            continue;
        }
        SCOPED_TRACE("address space of " + std::to_string(size / 1024) + " KiB");
        expect_only_ok_lines(done.output);
        if (WIFEXITED(done.status) && WEXITSTATUS(done.status) == 0) {
            EXPECT_EQ(lines_of(done.output).size(), 4U);
            break;
        }
        EXPECT_TRUE(WIFEXITED(done.status) && WEXITSTATUS(done.status) == 2)
            << "status " << done.status << "\n"
            << done.errors;
        EXPECT_NE(done.errors.find("check_routines: cannot check: "), std::string::npos)
            << done.errors;
        ++cannot;
    }
    EXPECT_GT(cannot, 0);
#endif
}

} // namespace
