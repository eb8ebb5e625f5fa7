// The child process that runs one routine's checks: started, watched for lines and for
// silence, and never left behind when the checker ends.
#include "child_lines.h"
#include "platform.h"
#include "platform_posix.h"
#include "signal_names_posix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

using namespace posix_platform;

void posix_platform::kill_running_child() {
    const pid_t child = running_child;
    if (child > 0) {
        kill(child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

namespace {

// The signals that end the checker end the child first, then the checker by the same signal.
constexpr std::array ending_signals{SIGTERM, SIGINT, SIGHUP};

void end_child_then_checker(int signal) {
    kill_running_child();
    static_cast<void>(std::signal(signal, SIG_DFL));
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    static_cast<void>(raise(signal));
    _exit(128 + signal);
}

void end_child_on_ending_signals() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction action {};
    action.sa_handler = end_child_then_checker;
    sigfillset(&action.sa_mask);
    for (const int signal : ending_signals) {
        struct sigaction before {};
        // A signal the checker was started ignoring stays ignored, as in a background job.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

// The child's CPU time may not run past this: a backstop where nothing else ends it.
constexpr rlim_t cpu_seconds = 60;

[[noreturn]] void run_as_child(int to_parent, pid_t parent, std::string_view argument,
                               void (*check)(std::string_view)) {
    line_output = to_parent;
    in_child = true;
    running_child = 0;
#if defined(__linux__)
    // Ends this process when the checker ends, however it ends; unless it ended already.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(2);
    }
#else
    static_cast<void>(parent);
#endif
    for (const int signal : ending_signals) {
        static_cast<void>(std::signal(signal, SIG_DFL));
    }
    const rlimit cpu_limit{cpu_seconds, cpu_seconds + 5};
    static_cast<void>(setrlimit(RLIMIT_CPU, &cpu_limit)); // fails under a lower hard limit
    static_cast<void>(std::signal(SIGXCPU, SIG_DFL));
    prepare_child_process(false);
    check(argument);
    _exit(0);
}

// A CPU time limit the checker was started with, lower than the child's own: a child ended by
// it (SIGXCPU at the soft limit, SIGKILL at the hard one) says nothing of the routine.
void end_if_under_lower_cpu_limit(int signal) {
    rlimit inherited{};
    if ((signal != SIGXCPU && signal != SIGKILL) || getrlimit(RLIMIT_CPU, &inherited) != 0 ||
        inherited.rlim_cur == RLIM_INFINITY || inherited.rlim_cur >= cpu_seconds) {
        return;
    }
    cannot_check("the CPU time limit (ulimit -t) of " + std::to_string(inherited.rlim_cur) +
                 " s is too short for a check");
}

// How long the parent waits at most before it looks at the clock again: time spent stopped is
// counted as no more than one such wait.
constexpr auto longest_wait = std::chrono::milliseconds(100);

// Whether the child is stopped (kill -STOP to it alone), from the stops and continues the system
// has reported since `stopped` was last brought up to date; its end is left to be waited for.
bool stopped_now(pid_t child, bool stopped) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WCONTINUED | WNOHANG) != 0 ||
            info.si_pid == 0) {
            return stopped;
        }
        stopped = info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED;
    }
}

// A crash line's code is the signal.
std::string crash_code_words(std::uintptr_t code) {
    return fault_words(static_cast<int>(code));
}

} // namespace

child_outcome run_in_child(std::string_view argument, void (*check)(std::string_view),
                           std::chrono::milliseconds quiet_limit) {
    end_child_on_ending_signals();
    int ends[2];
    if (pipe(ends) != 0) {
        system_call_failed("pipe");
    }
    static_cast<void>(
        std::fflush(nullptr)); // else the child would write the parent's buffered output again
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        system_call_failed("fork");
    }
    if (child == 0) {
        close(ends[0]);
        run_as_child(ends[1], parent, argument, check);
    }
    running_child = child;
    close(ends[1]);

    child_outcome outcome;
    std::string pending;
    auto quiet = std::chrono::milliseconds(0);
    bool stopped = false;
    for (;;) {
        if (quiet >= quiet_limit) {
            kill(child, SIGKILL);
            outcome.ending = child_outcome::ending::timed_out;
            break;
        }
        const auto wait = std::min(longest_wait, quiet_limit - quiet);
        const auto before = std::chrono::steady_clock::now();
        pollfd from_child{ends[0], POLLIN, 0};
        const int ready = poll(&from_child, 1, static_cast<int>(wait.count()));
        stopped = stopped_now(child, stopped);
        if (!stopped) {
            quiet += std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - before));
        }
        if (ready <= 0) {
            continue; // nothing yet, or a signal
        }
        char buffer[4096];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break; // the child has closed its end: it is over
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            take_line(std::string_view(pending).substr(0, end), outcome, crash_code_words);
            pending.erase(0, end + 1);
            quiet = std::chrono::milliseconds(0);
        }
    }
    close(ends[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    running_child = 0;
    if (outcome.ending == child_outcome::ending::timed_out) {
        return outcome;
    }
    if (WIFSIGNALED(status)) {
        end_if_under_lower_cpu_limit(WTERMSIG(status));
        outcome.ending = child_outcome::ending::killed;
        outcome.status = WTERMSIG(status);
        outcome.how = signal_words(outcome.status);
    } else {
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}
