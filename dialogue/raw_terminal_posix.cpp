#include "raw_terminal_posix.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace {

// The flags that raw mode clears: the key wait relies on every one of them being off.
constexpr tcflag_t raw_input_cleared =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF;
constexpr tcflag_t raw_local_cleared = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// Every key byte as the terminal sends it: no echo, no line editing, no signal, flow control or
// carriage-return keys, all eight bits. The line's framing (c_cflag) stays as found.
termios raw_mode_of(termios mode) {
    mode.c_iflag &= ~raw_input_cleared;
    mode.c_lflag &= ~raw_local_cleared;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// tcsetattr succeeds when any part of a change took, so what took is read back.
bool holds_raw_mode(const termios& mode) {
    return (mode.c_iflag & raw_input_cleared) == 0 && (mode.c_lflag & raw_local_cleared) == 0 &&
           mode.c_cc[VMIN] == 1 && mode.c_cc[VTIME] == 0;
}

bool same_mode(const termios& one, const termios& other) {
    if (one.c_iflag != other.c_iflag || one.c_oflag != other.c_oflag ||
        one.c_cflag != other.c_cflag || one.c_lflag != other.c_lflag) {
        return false;
    }
    for (std::size_t index = 0; index < NCCS; ++index) {
        if (one.c_cc[index] != other.c_cc[index]) {
            return false;
        }
    }
    return true;
}

// Shared with the signal handlers. The main flow changes it only with the handled signals
// blocked, and each handler runs with all of them blocked.
struct terminal_state {
    int terminal = -1;
    termios found{};
    termios raw_in_effect{};
    volatile std::sig_atomic_t raw_set = 0;
    volatile std::sig_atomic_t lost = 0;
};
terminal_state state;

bool set_mode(const termios& mode) {
    int result = 0;
    do {
        result = tcsetattr(state.terminal, TCSANOW, &mode);
    } while (result < 0 && errno == EINTR);
    return result == 0;
}

bool in_foreground() {
    return tcgetpgrp(state.terminal) == getpgrp();
}

// TCSANOW, not TCSAFLUSH: a key typed before the wait began still counts.
bool make_raw() {
    termios in_effect{};
    if (set_mode(raw_mode_of(state.found)) && tcgetattr(state.terminal, &in_effect) == 0 &&
        holds_raw_mode(in_effect)) {
        state.raw_in_effect = in_effect;
        state.raw_set = 1;
        return true;
    }
    static_cast<void>(set_mode(state.found));
    state.raw_set = 0;
    return false;
}

// SIGTTOU is held for the change, so that putting the mode back from the background goes
// through instead of stopping the program. The handlers' masks hold it too, but not every
// emulator applies them.
bool put_back_found_mode() {
    if (state.raw_set == 0) {
        return true;
    }
    state.raw_set = 0;
    sigset_t tty_output;
    sigset_t before;
    sigemptyset(&tty_output);
    sigaddset(&tty_output, SIGTTOU);
    sigprocmask(SIG_BLOCK, &tty_output, &before);
    const bool put_back = set_mode(state.found);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return put_back;
}

// The catchable signals whose default action ends the program.
constexpr std::array fixed_ending_signals{
    SIGTERM, SIGHUP,  SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
    SIGXFSZ, SIGPIPE, SIGSYS, SIGABRT, SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,    SIGTRAP};
constexpr std::array stopping_signals{SIGTSTP, SIGTTIN, SIGTTOU};

// Room for the fixed signals and the real-time ones, of which some systems have sixty-odd.
constexpr std::size_t most_handled_signals = 128;

struct replaced_action {
    int signal_number = 0;
    struct sigaction before {};
    bool replaced = false;
};

struct handled_signals {
    std::array<replaced_action, most_handled_signals> actions{};
    std::size_t count = 0;
    sigset_t all{};

    void add(int signal_number) {
        if (count < actions.size()) {
            actions[count++].signal_number = signal_number;
            sigaddset(&all, signal_number);
        }
    }
};
handled_signals handled;

struct sigaction stopping_action {};

void block_handled_signals(sigset_t& before) {
    sigprocmask(SIG_BLOCK, &handled.all, &before);
}

void take_default_action(int signal_number) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, nullptr);
}

bool handles(int signal_number) {
    for (std::size_t index = 0; index < handled.count; ++index) {
        if (handled.actions[index].signal_number == signal_number) {
            return handled.actions[index].replaced;
        }
    }
    return false;
}

// Stops the program by the signal's default action, until it is continued.
void stop_by(int signal_number) {
    take_default_action(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    static_cast<void>(raise(signal_number));
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    sigaction(signal_number, &stopping_action, nullptr);
}

// Sets raw mode once the program holds the terminal. Whatever mode the terminal has then, unless
// it is still our raw one, is the mode to put back at the end, as its owner may have changed it
// while the program was stopped.
void take_terminal_again() {
    termios current{};
    if (tcgetattr(state.terminal, &current) != 0) {
        state.lost = 1;
        return;
    }
    const bool still_ours = state.raw_set != 0 && same_mode(current, state.raw_in_effect);
    // Continued in the background, the program stops until it is brought back, as its mode
    // change would stop it: `fg` continues only a stopped job, so a running one would never
    // hear of it and would wait on in the shell's mode.
    if (!still_ours && !in_foreground() && handles(SIGTTOU)) {
        stop_by(SIGTTOU);
        if (tcgetattr(state.terminal, &current) != 0) {
            state.lost = 1;
            return;
        }
    }
    if (!in_foreground()) {
        // Still in the background (its group orphaned, so not stopped): raw mode waits for the
        // next continue, and reading meanwhile fails rather than take the shell's keys.
        state.raw_set = still_ours ? 1 : 0;
        return;
    }
    if (!still_ours) {
        state.found = current;
        state.raw_set = 0;
    }
    if (!make_raw()) {
        state.lost = 1;
    }
}

extern "C" void put_back_mode_and_end(int signal_number) {
    static_cast<void>(put_back_found_mode());
    // Held until this handler returns, the signal then ends the program by its default action.
    take_default_action(signal_number);
    static_cast<void>(raise(signal_number));
}

extern "C" void put_back_mode_and_stop(int signal_number) {
    const int saved_errno = errno;
    static_cast<void>(put_back_found_mode());
    stop_by(signal_number);
    // An orphaned process group is not stopped, and gets no SIGCONT to take the terminal again.
    take_terminal_again();
    errno = saved_errno;
}

extern "C" void take_terminal_on_continue(int /*signal_number*/) {
    const int saved_errno = errno;
    take_terminal_again();
    errno = saved_errno;
}

void list_handled_signals() {
    handled = {};
    sigemptyset(&handled.all);
    for (const int signal_number : fixed_ending_signals) {
        handled.add(signal_number);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        handled.add(signal_number);
    }
#endif
    for (const int signal_number : stopping_signals) {
        handled.add(signal_number);
    }
    handled.add(SIGCONT);
}

bool is_stopping(int signal_number) {
    return std::ranges::find(stopping_signals, signal_number) != stopping_signals.end();
}

// No SA_RESTART: an interrupted wait or mode change comes back to the main flow, which looks
// again at what the handler changed. A signal that was ignored stays ignored: it would not
// have ended or stopped the program either.
void install_handlers() {
    list_handled_signals();
    struct sigaction action {};
    action.sa_mask = handled.all;
    action.sa_flags = 0;
    stopping_action = action;
    stopping_action.sa_handler = put_back_mode_and_stop;
    for (std::size_t index = 0; index < handled.count; ++index) {
        replaced_action& entry = handled.actions[index];
        if (sigaction(entry.signal_number, nullptr, &entry.before) != 0 ||
            entry.before.sa_handler == SIG_IGN) {
            continue;
        }
        if (entry.signal_number == SIGCONT) {
            action.sa_handler = take_terminal_on_continue;
        } else if (is_stopping(entry.signal_number)) {
            action.sa_handler = put_back_mode_and_stop;
        } else {
            action.sa_handler = put_back_mode_and_end;
        }
        entry.replaced = sigaction(entry.signal_number, &action, nullptr) == 0;
    }
}

void put_back_handlers() {
    for (std::size_t index = 0; index < handled.count; ++index) {
        const replaced_action& entry = handled.actions[index];
        if (entry.replaced) {
            sigaction(entry.signal_number, &entry.before, nullptr);
        }
    }
}

} // namespace

bool enter_raw_mode(int terminal) {
    state.terminal = terminal;
    state.raw_set = 0;
    state.lost = 0;
    if (tcgetattr(terminal, &state.found) != 0) {
        return false;
    }
    install_handlers();
    sigset_t before;
    block_handled_signals(before);
    // A continue in between may have set it already.
    if (state.raw_set == 0) {
        take_terminal_again();
    }
    const bool taken = state.lost == 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!taken) {
        put_back_handlers();
    }
    return taken;
}

bool raw_mode_lost() {
    return state.lost != 0;
}

bool leave_raw_mode() {
    sigset_t before;
    block_handled_signals(before);
    const bool put_back = put_back_found_mode();
    put_back_handlers();
    // A signal that came meanwhile now takes its own action, with the mode already back.
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return put_back;
}
