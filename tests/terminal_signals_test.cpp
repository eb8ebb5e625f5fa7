// Signals during the key wait, on a real pseudo-terminal: every signal whose default action ends
// the program, and job control as a shell does it, each leaving the terminal in the mode it
// should have.
#include "named_cases.h"
#include "program_on_terminal.h"
#include "starting_modes.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

using named_cases::PrintTo;

using namespace terminal_testing;
using namespace std::chrono_literals;

// What a signal does to a process that leaves it its default action, found out on a child of
// the test: true when it ends the child. A signal whose action cannot be set cannot be caught, and
// no program could put the mode back before it ends.
bool ends_by_default_and_can_be_caught(int signal_number) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        struct sigaction by_default {};
        by_default.sa_handler = SIG_DFL;
        if (sigaction(signal_number, &by_default, nullptr) != 0) {
            _exit(1);
        }
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, signal_number);
        sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
        kill(getpid(), signal_number);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

#if defined(_NSIG)
constexpr int signal_end = _NSIG;
#else
constexpr int signal_end = NSIG;
#endif

// The whole signal table, but for those whose default action does not end the program.
std::vector<int> signals_ending_by_default() {
    std::vector<int> ending;
    for (int signal_number = 1; signal_number < signal_end; ++signal_number) {
        if (ends_by_default_and_can_be_caught(signal_number)) {
            ending.push_back(signal_number);
        }
    }
    return ending;
}

std::string name_of(int signal_number) {
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    if (signal_number >= SIGRTMIN && signal_number <= SIGRTMAX) {
        return "RTMIN_plus_" + std::to_string(signal_number - SIGRTMIN);
    }
#endif
#ifdef __GLIBC__
    if (const char* abbreviation = sigabbrev_np(signal_number)) {
        return abbreviation;
    }
#endif
    return "signal_" + std::to_string(signal_number);
}

bool same_mode(const termios& one, const termios& other) {
    return one.c_iflag == other.c_iflag && one.c_oflag == other.c_oflag &&
           one.c_cflag == other.c_cflag && one.c_lflag == other.c_lflag &&
           std::equal(std::begin(one.c_cc), std::end(one.c_cc), std::begin(other.c_cc));
}

// The program blocks the signals it handles while it changes the mode.
const char* const qemu_blocked_fault =
    "qemu-user crashes (SIGSEGV) when this signal comes from outside while it is blocked";

const char* const wine_keeps_signal =
    "wine takes this signal for its own work, and the program goes on waiting";

// Where the emulator cannot pass the case, why.
const char* emulator_gap(int signal_number) {
    if (signal_number == SIGILL || signal_number == SIGFPE) {
        return qemu_blocked_fault;
    }
#if defined(SIGRTMIN)
    if (signal_number == SIGRTMIN || signal_number == SIGRTMIN + 1) {
        return "qemu-user keeps the host's first two real-time signals for its own work: either "
               "ends it unseen by the program";
    }
#endif
    return nullptr;
}

// Where wine cannot pass the case, why.
const char* wine_gap(int signal_number) {
    switch (signal_number) {
    case SIGUSR1:
    case SIGPIPE:
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
        return wine_keeps_signal;
    default:
        return nullptr;
    }
}

// Wine turns SIGINT and SIGQUIT into a console control event, and SIGABRT, SIGFPE and SIGTRAP
// into an exception: either ends the program with an exit code, not by the signal.
bool exit_code_under_wine(int signal_number) {
    return signal_number == SIGINT || signal_number == SIGQUIT || signal_number == SIGABRT ||
           signal_number == SIGFPE || signal_number == SIGTRAP;
}

class EndingSignal : public ProgramOnTerminal, public testing::WithParamInterface<int> {};

// Each signal in a fresh run of its own, so that the runs can go in parallel.
TEST_P(EndingSignal, DuringTheWaitRestoresTheModeAndEndsTheProgram) {
    const int ending = GetParam();
    if (wine_gap(ending) != nullptr) {
        SKIP_UNDER_WINE(wine_gap(ending));
    }
    if (emulator_gap(ending) != nullptr) {
        SKIP_UNDER_EMULATOR(emulator_gap(ending));
    }
    start();
    type_line_and_reach_the_wait("ciao");
    kill(pid_, ending);
    const exit_status status = wait_for_exit();

    if (under_wine() && exit_code_under_wine(ending)) {
        EXPECT_TRUE(status.exited);
    } else {
        EXPECT_FALSE(status.exited) << "exit status " << status.code;
        EXPECT_EQ(status.signal, ending);
    }
    if (under_wine()) {
        // Wine's console, a process of its own, puts the terminal's mode back a moment after the
        // program's process has ended.
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!same_mode(mode_now(), mode_before()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    }
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::ValuesIn(signals_ending_by_default()),
                         [](const auto& info) { return name_of(info.param); });

TEST_F(ProgramOnTerminal, SignalIgnoredAtTheStartStaysIgnored) {
    launch how;
    how.hangup_ignored = true;
    start(how);
    type_line_and_reach_the_wait("ciao");
    kill(pid_, SIGHUP);
    type("a");
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, 97);
    expect_mode_as_before();
}

// The mode a line is begun in: line input set over a raw, a cbreak or a canonical mode.
struct line_start_case {
    const char* name;
    mode_change starting_mode; // null: canonical, as a shell leaves it
};

const line_start_case line_starts[] = {
    {"raw", editor_raw_enter_as_carriage_return},
    {"cbreak", cbreak_without_echo},
    {"canonical", nullptr},
};

// Signals that a user or another program sends from outside, not from the keyboard.
const int outside_ending_signals[] = {SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE};

// The half-typed line, shown by line input's echo: the terminal holds it, not yet read.
const std::string half_line = "ci";

class HalfTypedLine : public ProgramOnTerminal {
  protected:
    // Types the half line once the program reads the line, its handler for signal_number in
    // place: in a starting mode that already is line input, no change of mode shows when the
    // line read has begun, but Linux shows the signals a process catches.
    void type_half_line_during_the_read(int signal_number) {
        wait_for_screen_text(prompt);
        wait_for_line_input();
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!catches(signal_number) || !reading_the_line()) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the program never catches signal " << signal_number;
            std::this_thread::sleep_for(2ms);
        }
        type(half_line);
        wait_for_screen_text(prompt + half_line);
    }

  private:
    // Under an emulator, which catches every signal itself, what shows that the program has set
    // its handlers is that it waits in read(2) on standard input, which it does only after. True
    // where the system does not show it.
    bool reading_the_line() const {
        if (!under_emulator()) {
            return true;
        }
        std::ifstream state("/proc/" + std::to_string(pid_) + "/syscall");
        long number = -1;
        std::string descriptor;
        if (!(state >> number >> descriptor)) {
            return true;
        }
        return number == SYS_read && descriptor == "0x0";
    }

    // True where the system does not show it, and under wine, whose console holds the half line
    // and whose process leaves some signals alone.
    bool catches(int signal_number) const {
        if (under_wine()) {
            return true;
        }
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("SigCgt:")) {
                const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
                return ((caught >> (signal_number - 1)) & 1U) != 0;
            }
        }
        return true;
    }
};

class EndingSignalDuringTheLine
    : public HalfTypedLine,
      public testing::WithParamInterface<std::tuple<line_start_case, int>> {};

// The keyboard's own signals discard what was typed of the line; one from outside must too, or
// the shell reads it as the start of its next command.
TEST_P(EndingSignalDuringTheLine, DiscardsTheHalfTypedLine) {
    const auto& [line_start, ending] = GetParam();
    if (wine_gap(ending) != nullptr) {
        SKIP_UNDER_WINE(wine_gap(ending));
    }
    if (line_start.starting_mode == nullptr) {
        // From a start in line input nothing the test can see tells when the program's handler
        // is in place under qemu-user, which catches every signal itself and takes the guest's
        // read for its own: now and then the signal comes first, and the line stays.
        SKIP_UNDER_EMULATOR("no sign of the program's handler being in place");
    }
    launch how;
    how.starting_mode = line_start.starting_mode;
    start(how);
    type_half_line_during_the_read(ending);
    kill(pid_, ending);
    const exit_status status = wait_for_exit();

    EXPECT_FALSE(status.exited) << "exit status " << status.code;
    EXPECT_EQ(status.signal, ending);
    if (under_wine()) {
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        while (!same_mode(mode_now(), mode_before()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
    }
    expect_mode_as_before();
    EXPECT_EQ(left_for_the_shell(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalDuringTheLine,
                         testing::Combine(testing::ValuesIn(line_starts),
                                          testing::ValuesIn(outside_ending_signals)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    name_of(std::get<1>(info.param));
                         });

const char* const wine_job_control =
    "wine leaves its console's raw mode on the terminal when the program is stopped";

// The mode a shell has when it continues the job, changed (as by stty) while the job was
// stopped: the program must put back this one, not the one it found first.
termios changed_while_stopped(termios mode) {
    mode.c_lflag ^= ECHOK;
    return mode;
}

struct stop_case {
    const char* name;
    int signal;
};

class StopDuringTheWait : public ProgramOnTerminal,
                          public testing::WithParamInterface<stop_case> {};

TEST_P(StopDuringTheWait, PutsTheModeBackThenTakesTheKeyOnceContinued) {
    SKIP_UNDER_WINE(wine_job_control);
    start_as_job();
    type_line_and_reach_the_wait("ciao");
    kill(pid_, GetParam().signal);
    EXPECT_EQ(wait_until_job_stops(), GetParam().signal);
    expect_mode_as_before();

    const termios shell_mode = changed_while_stopped(mode_before());
    take_terminal_back();
    set_mode_as_shell(shell_mode);
    continue_job(true);
    wait_for_raw_mode();
    type("a");
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, 97);
    expect_mode(shell_mode);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopDuringTheWait,
                         testing::Values(stop_case{"TSTP", SIGTSTP}, stop_case{"TTIN", SIGTTIN},
                                         stop_case{"TTOU", SIGTTOU}),
                         named_cases::case_name);

// Stopped while it reads the line, the program leaves the shell's mode alone; continued, it reads
// the line in line input made from the mode it then finds, here a line editor's cbreak mode
// without echo, and puts that one back at the end. Whether the stop comes just before the line
// read or during it, the outcome is the same.
TEST_F(ProgramOnTerminal, StopDuringTheLineThenTheLineInTheModeFoundOnContinuing) {
    SKIP_UNDER_WINE(wine_job_control);
    start_as_job();
    wait_for_screen_text(prompt);
    kill(pid_, SIGTSTP);
    EXPECT_EQ(wait_until_job_stops(), SIGTSTP);
    expect_mode_as_before();

    termios shell_mode = mode_before();
    shell_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    take_terminal_back();
    set_mode_as_shell(shell_mode);
    continue_job(true);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((mode_now().c_lflag & ICANON) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the line is not read canonically";
        std::this_thread::sleep_for(2ms);
    }
    type("ciao\r");
    wait_for_screen_text(message_6_end);
    while ((mode_now().c_lflag & ISIG) != 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the key wait is not raw";
        std::this_thread::sleep_for(2ms);
    }
    type("a");
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, 97);
    EXPECT_NE(screen().find("La lunghezza della stringa ciao e': 4"), std::string::npos)
        << screen();
    expect_mode(shell_mode);
}

// Continued in the background, the program stops again, with the shell's mode left alone, as a
// full-screen program does: `fg` continues only a stopped job, and a job waiting on in the
// background would never learn that it had the terminal again.
TEST_F(ProgramOnTerminal, ContinuedInTheBackgroundItStopsUntilBroughtBack) {
    SKIP_UNDER_WINE(wine_job_control);
    start_as_job();
    type_line_and_reach_the_wait("ciao");
    kill(pid_, SIGTSTP);
    ASSERT_EQ(wait_until_job_stops(), SIGTSTP);
    take_terminal_back();
    continue_job(false);
    EXPECT_EQ(wait_until_job_stops(), SIGTTOU);
    expect_mode_as_before();

    continue_job(true);
    wait_for_raw_mode();
    type("a");
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, 97);
    expect_mode_as_before();
}

struct background_case {
    const char* name;
    bool stopped_first; // stopped, then continued in the background, where it stops again;
                        // else the shell takes the terminal while the program waits raw
};

class TerminatedInTheBackground : public ProgramOnTerminal,
                                  public testing::WithParamInterface<background_case> {};

// Putting the mode back from the background must not stop the program instead of ending it.
TEST_P(TerminatedInTheBackground, EndsWithTheModePutBack) {
    SKIP_UNDER_WINE("the terminal's mode in job control is wine's own, and it puts it back from "
                    "the background only at times");
    start_as_job();
    type_line_and_reach_the_wait("ciao");
    if (GetParam().stopped_first) {
        kill(pid_, SIGTSTP);
        ASSERT_EQ(wait_until_job_stops(), SIGTSTP);
        take_terminal_back();
        continue_job(false);
        ASSERT_EQ(wait_until_job_stops(), SIGTTOU);
    } else {
        take_terminal_back();
    }
    terminate_job();
    const exit_status status = wait_for_exit();

    EXPECT_FALSE(status.exited) << "exit status " << status.code;
    EXPECT_EQ(status.signal, SIGTERM);
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Jobs, TerminatedInTheBackground,
                         testing::Values(background_case{"stopped_then_continued", true},
                                         background_case{"terminal_taken_while_raw", false}),
                         named_cases::case_name);

class StopDuringTheHalfTypedLine : public HalfTypedLine,
                                   public testing::WithParamInterface<line_start_case> {};

// The stop discards the half-typed line, which would otherwise begin the shell's `fg`; once
// continued, the program reads the line anew.
TEST_P(StopDuringTheHalfTypedLine, DiscardsItAndReadsTheLineOnceContinued) {
    SKIP_UNDER_WINE(wine_job_control);
    start_as_job(GetParam().starting_mode);
    type_half_line_during_the_read(SIGTSTP);
    kill(pid_, SIGTSTP);
    EXPECT_EQ(wait_until_job_stops(), SIGTSTP);
    expect_mode_as_before();
    EXPECT_EQ(left_for_the_shell(), "");

    take_terminal_back();
    continue_job(true);
    wait_for_line_input();
    type("ciao\r");
    wait_for_screen_text(message_6_end);
    wait_for_the_key_wait();
    type("a");
    const exit_status status = wait_for_exit();

    EXPECT_TRUE(status.exited) << "ended by signal " << status.signal;
    EXPECT_EQ(status.code, 97);
    EXPECT_NE(screen().find("La lunghezza della stringa ciao e': 4"), std::string::npos)
        << screen();
    expect_mode_as_before();
    EXPECT_EQ(left_for_the_shell(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopDuringTheHalfTypedLine, testing::ValuesIn(line_starts),
                         named_cases::case_name);

} // namespace
