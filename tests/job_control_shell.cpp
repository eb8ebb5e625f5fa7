/*
 * These functions put a small shell process between the test and the program, so that the program
 * runs as a real job on the pseudo-terminal. start_as_job forks the shell and connects it by two
 * pipes; act_as_shell forks the job, sends back its pid and then answers orders. On the test's
 * side, each order passes through order_to_shell, which blocks until the one reply has come, so
 * requests and replies stay in step. Job state lives in the shell alone, because only a parent can
 * wait for its child.
 */
#include "job_control_shell.h"

#include "program_on_terminal.h"

#include <csignal>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace terminal_testing {

namespace {

using namespace std::chrono_literals;

// The job's side of the terminal, set up between fork and exec.
[[noreturn]] void become_job(char* const* arguments, int terminal) {
    // The terminal must be taken while SIGTTOU is still ignored, as inherited from the shell: the
    // new group is in the background here, and tcsetpgrp would otherwise stop it.
    setpgid(0, 0);
    tcsetpgrp(terminal, getpgrp());
    // Ignored signals stay ignored across exec, so without this reset the program would start with
    // its stop signals switched off.
    for (const int stopping : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        static_cast<void>(signal(stopping, SIG_DFL));
    }
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        dup2(terminal, standard);
    }
    close(terminal);
    exec_without_core(arguments);
}

} // namespace

void act_as_shell(char* const* arguments, int terminal, int orders, int replies) {
    // TIOCSCTTY works only for a session leader that has no controlling terminal yet, so setsid
    // has to come first.
    setsid();
    ioctl(terminal, TIOCSCTTY, 0);
    // As shells do: the shell itself is never stopped for handing the terminal around.
    for (const int stopping : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        static_cast<void>(signal(stopping, SIG_IGN));
    }
    const pid_t job = fork();
    if (job == 0) {
        // The job must not carry the pipe ends into the program: an open copy of `replies` would
        // hide the shell's death from the test.
        close(orders);
        close(replies);
        become_job(arguments, terminal);
    }
    // Both sides set the group, so that neither waits for the other.
    setpgid(job, job);
    tcsetpgrp(terminal, job);
    // The pid goes out before any order is read; start_as_job takes it as the first thing on the
    // pipe.
    static_cast<void>(write(replies, &job, sizeof job));
    // As a shell's job table has it: fg and bg continue a job only when it is stopped.
    bool job_stopped = false;
    // Picks up a stop or end not yet reported, without blocking; with no news, job_stopped keeps
    // its last value. A running or ended job gets no signal and the result is 0.
    const auto continue_if_stopped = [&] {
        int status = 0;
        if (waitpid(job, &status, WNOHANG | WUNTRACED) == job) {
            job_stopped = WIFSTOPPED(status);
        }
        // The negative pid addresses the job's whole process group, children of the program
        // included.
        const int sent = job_stopped ? kill(-job, SIGCONT) : 0;
        job_stopped = false;
        return sent;
    };
    // Blocks until the job stops or ends. waitpid reports a stop only once, so it is noted in
    // job_stopped for a later continue_if_stopped.
    const auto wait_for_change = [&] {
        int status = 0;
        waitpid(job, &status, WUNTRACED);
        job_stopped = WIFSTOPPED(status);
        return status;
    };
    shell_request request;
    // Ends when the test's side closes its end of `orders`, since read then returns 0.
    while (read(orders, &request, sizeof request) == static_cast<ssize_t>(sizeof request)) {
        int reply = -1;
        switch (request.order) {
        case shell_order::wait_until_stopped: {
            const int status = wait_for_change();
            reply = job_stopped ? WSTOPSIG(status) : 0;
            break;
        }
        case shell_order::take_terminal_back:
            reply = tcsetpgrp(terminal, getpgrp());
            break;
        case shell_order::set_mode:
            reply = tcsetattr(terminal, TCSANOW, &request.mode);
            break;
        case shell_order::continue_in_foreground:
            // The terminal is handed over before SIGCONT; a job woken first could read as a
            // background process and be stopped again by SIGTTIN.
            reply = tcsetpgrp(terminal, job) == 0 ? continue_if_stopped() : -1;
            break;
        case shell_order::continue_in_background:
            reply = continue_if_stopped();
            break;
        case shell_order::terminate: // a stopped job is continued too, so that the signal reaches
                                     // it
            reply = kill(-job, SIGTERM) == 0 ? continue_if_stopped() : -1;
            break;
        case shell_order::wait_until_ended:
            // The raw wait status, for the caller to take apart with WIFEXITED and its like.
            reply = wait_for_change();
            break;
        }
        static_cast<void>(write(replies, &reply, sizeof reply));
    }
    // Not exit: this process is a fork of the test program and must not run its exit handlers or
    // flush its copied stdio buffers.
    _exit(0);
}

void ProgramOnTerminal::start_as_job(mode_change starting_mode) {
    ASSERT_NO_FATAL_FAILURE(open_terminal());
    if (starting_mode != nullptr) {
        termios mode{};
        ASSERT_EQ(tcgetattr(slave_, &mode), 0);
        starting_mode(mode);
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &mode), 0);
    }
    // Read after starting_mode has been applied, so the mode remembered is the one the program
    // finds at its start.
    ASSERT_EQ(tcgetattr(master_, &mode_before_), 0);
    int orders[2];
    int replies[2];
    ASSERT_EQ(pipe(orders), 0);
    ASSERT_EQ(pipe(replies), 0);
    std::vector<std::string> command = program_command();
    const std::vector<char*> arguments = exec_arguments(command);
    shell_ = fork();
    ASSERT_GE(shell_, 0);
    if (shell_ == 0) {
        close(master_);
        // If the shell kept its own copy of the write end, its read of `orders` would never see
        // the end of the pipe.
        close(orders[1]);
        close(replies[0]);
        act_as_shell(arguments.data(), slave_, orders[0], replies[1]);
    }
    close(orders[0]);
    close(replies[1]);
    orders_ = orders[1];
    replies_ = replies[0];
    // Blocks until the shell has set up the job's group and handed it the terminal, so orders can
    // follow at once.
    ASSERT_EQ(read(replies_, &pid_, sizeof pid_), static_cast<ssize_t>(sizeof pid_));
}

// Waits for the shell's answer, reading the screen meanwhile. Should the job neither stop nor
// end in time, it is killed, which answers the order.
int ProgramOnTerminal::order_to_shell(shell_order order, const termios& mode) {
    const shell_request request{order, mode};
    EXPECT_EQ(write(orders_, &request, sizeof request), static_cast<ssize_t>(sizeof request));
    const auto deadline = std::chrono::steady_clock::now() + patience;
    pollfd reply_ready{replies_, POLLIN, 0};
    // Waits in steps of 5 ms and drains the screen between them, as a job blocked on a full
    // terminal could neither stop nor end. Past the deadline, each further step reports and kills
    // again until the reply is there.
    while (poll(&reply_ready, 1, 5) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the job neither stopped nor ended; screen: " << screen();
            kill(pid_, SIGKILL);
        }
        read_screen(0ms);
    }
    int reply = -1;
    EXPECT_EQ(read(replies_, &reply, sizeof reply), static_cast<ssize_t>(sizeof reply));
    return reply;
}

// Gives 0 also for a job killed at the deadline, but then a failure has already been recorded.
int ProgramOnTerminal::wait_until_job_stops() {
    return order_to_shell(shell_order::wait_until_stopped);
}

void ProgramOnTerminal::take_terminal_back() {
    EXPECT_EQ(order_to_shell(shell_order::take_terminal_back), 0);
}

void ProgramOnTerminal::set_mode_as_shell(const termios& mode) {
    EXPECT_EQ(order_to_shell(shell_order::set_mode, mode), 0);
}

// Returns once the signals are sent, not when the job has ended.
void ProgramOnTerminal::terminate_job() {
    EXPECT_EQ(order_to_shell(shell_order::terminate), 0);
}

// Also succeeds for a job that is not stopped: the shell then sends no SIGCONT and answers 0.
void ProgramOnTerminal::continue_job(bool in_foreground) {
    EXPECT_EQ(order_to_shell(in_foreground ? shell_order::continue_in_foreground
                                           : shell_order::continue_in_background),
              0);
}

} // namespace terminal_testing
