// Signals during the key wait, on a real pseudo-terminal: the signals that end the program, and
// job control as a shell does it, each leaving the terminal in the mode it should have.
#include "named_cases.h"
#include "program_on_terminal.h"

#include <csignal>
#include <string>
#include <vector>

namespace {

using named_cases::PrintTo;

using namespace terminal_testing;

// The program blocks the signals it handles while it changes the mode.
const char* const qemu_blocked_fault =
    "qemu-user crashes (SIGSEGV) when this signal comes from outside while it is blocked";

const char* const wine_keeps_signal =
    "wine takes this signal for its own work, and the program goes on waiting";

struct ending_signal_case {
    const char* name;
    int signal;
    // Wine turns SIGINT and SIGQUIT into a console control event, and SIGABRT, SIGFPE and
    // SIGTRAP into an exception: either ends the program with an exit code, not by the signal.
    bool exit_code_under_wine;
    const char* wine_gap;     // why wine cannot pass the case, if it cannot
    const char* emulator_gap; // why the emulator cannot, if it cannot
};

std::vector<ending_signal_case> ending_signal_cases() {
    std::vector<ending_signal_case> cases{
        {"TERM", SIGTERM, false, nullptr, nullptr},
        {"HUP", SIGHUP, false, nullptr, nullptr},
        {"INT", SIGINT, true, nullptr, nullptr},
        {"QUIT", SIGQUIT, true, nullptr, nullptr},
        {"USR1", SIGUSR1, false, wine_keeps_signal, nullptr},
        {"USR2", SIGUSR2, false, nullptr, nullptr},
        {"ALRM", SIGALRM, false, nullptr, nullptr},
        {"VTALRM", SIGVTALRM, false, nullptr, nullptr},
        {"PROF", SIGPROF, false, nullptr, nullptr},
        {"XCPU", SIGXCPU, false, nullptr, nullptr},
        {"XFSZ", SIGXFSZ, false, nullptr, nullptr},
        {"PIPE", SIGPIPE, false, wine_keeps_signal, nullptr},
        {"SYS", SIGSYS, false, nullptr, nullptr},
        {"ABRT", SIGABRT, true, nullptr, nullptr},
        {"SEGV", SIGSEGV, false, wine_keeps_signal, nullptr},
        {"BUS", SIGBUS, false, wine_keeps_signal, nullptr},
        {"ILL", SIGILL, false, wine_keeps_signal, qemu_blocked_fault},
        {"FPE", SIGFPE, true, nullptr, qemu_blocked_fault},
        {"TRAP", SIGTRAP, true, nullptr, nullptr},
    };
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    cases.push_back(
        {"RTMIN", SIGRTMIN, false, nullptr,
         "qemu-user hands the host's first real-time signal to no program: it ends by it at once"});
    cases.push_back({"RTMAX", SIGRTMAX, false, nullptr, nullptr});
#endif
    return cases;
}

class EndingSignal : public ProgramOnTerminal,
                     public testing::WithParamInterface<ending_signal_case> {};

TEST_P(EndingSignal, DuringTheWaitRestoresTheModeAndEndsTheProgram) {
    const ending_signal_case& ending = GetParam();
    if (ending.wine_gap != nullptr) {
        SKIP_UNDER_WINE(ending.wine_gap);
    }
    if (ending.emulator_gap != nullptr) {
        SKIP_UNDER_EMULATOR(ending.emulator_gap);
    }
    start();
    type_line_and_reach_the_wait("ciao");
    kill(pid_, ending.signal);
    const exit_status status = wait_for_exit();

    if (under_wine() && ending.exit_code_under_wine) {
        EXPECT_TRUE(status.exited);
    } else {
        EXPECT_FALSE(status.exited) << "exit status " << status.code;
        EXPECT_EQ(status.signal, ending.signal);
    }
    expect_mode_as_before();
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::ValuesIn(ending_signal_cases()),
                         named_cases::case_name);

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

} // namespace
