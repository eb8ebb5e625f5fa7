// The terminal's mode for a read, through the states
//
//   found   the mode the terminal had, and the signal actions the program had, in place;
//   ours    the mode for the read in force, and the program's signal handlers in place;
//   stopped the program stopped by a stop signal, with the mode found put back;
//
// and the events that move between them:
//
//   enter_mode        found -> ours, once the program holds the terminal;
//   a stop signal     ours -> stopped;
//   a continue        stopped -> ours, the mode the terminal then has taken as the one found;
//   an ending signal  ours -> found, and the program ends by that signal;
//   leave_mode        ours -> found.
//
// A stop or an ending signal during line input first discards what was typed and not yet read,
// as the keyboard's own signal keys do: left in the terminal, a half-typed line would begin the
// shell's next command.
#include "terminal_mode_posix.h"

#include "readable_wait_posix.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// ---- The modes

// The flags that raw mode clears: the key wait relies on every one of them being off.
constexpr tcflag_t raw_input_cleared =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF;
constexpr tcflag_t raw_local_cleared = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

// What line input needs: the line edited and echoed, and Enter's carriage return made the line
// feed that ends the line, neither ignored nor taken for a typed line feed.
constexpr tcflag_t line_local_set = ICANON | ECHO;
constexpr tcflag_t line_input_set = ICRNL;
constexpr tcflag_t line_input_cleared = INLCR | IGNCR;

// Raw mode is every key byte as the terminal sends it: no echo, no line editing, no signal, flow
// control or carriage-return keys, all eight bits. Either mode keeps the line's framing (c_cflag),
// and line input keeps the rest of the mode found too: its editing keys, signal keys and output.
termios mode_for(terminal_use use, termios found) {
    if (use == terminal_use::line_input) {
        found.c_lflag |= line_local_set;
        found.c_iflag = (found.c_iflag | line_input_set) & ~line_input_cleared;
    } else {
        found.c_iflag &= ~raw_input_cleared;
        found.c_lflag &= ~raw_local_cleared;
        found.c_cc[VMIN] = 1;
        found.c_cc[VTIME] = 0;
    }
    return found;
}

// tcsetattr succeeds when any part of a change took, so what took is read back and judged.
bool holds(terminal_use use, const termios& mode) {
    if (use == terminal_use::line_input) {
        return (mode.c_lflag & line_local_set) == line_local_set &&
               (mode.c_iflag & line_input_set) == line_input_set &&
               (mode.c_iflag & line_input_cleared) == 0;
    }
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

// ---- The state, shared with the signal handlers

// One past the highest signal number. FreeBSD's NSIG stops short of its real-time signals.
#if defined(_SIG_MAXSIG)
constexpr int signal_end = _SIG_MAXSIG + 1;
#elif defined(_NSIG)
constexpr int signal_end = _NSIG;
#else
constexpr int signal_end = NSIG;
#endif

// The handlers change the mode's part of it; the main flow changes that part only with every
// signal held, and each handler runs with every signal held.
struct terminal_state {
    int terminal = -1;
    terminal_use use = terminal_use::key_wait;
    termios found{};
    termios ours_in_effect{};
    volatile std::sig_atomic_t ours_set = 0;
    volatile std::sig_atomic_t lost = 0;
    // How many of the bytes the terminal held when line input was last set are still unread.
    volatile std::sig_atomic_t unread_from_before = 0;
    // The signals whose actions the program replaced, and the actions they had before.
    sigset_t replaced{};
    std::array<struct sigaction, signal_end> actions_before{};
};
terminal_state state;

void hold_every_signal(sigset_t& before) {
    sigset_t every;
    sigfillset(&every);
    sigprocmask(SIG_BLOCK, &every, &before);
}

// ---- Transitions

struct sigaction action_for(int signal_number); // with the signal table, below

bool set_mode(const termios& mode) {
    int result = 0;
    do {
        result = tcsetattr(state.terminal, TCSANOW, &mode);
    } while (result < 0 && errno == EINTR);
    return result == 0;
}

// Job control concerns the controlling terminal only: the program holds any other one.
bool holds_terminal() {
    const pid_t foreground = tcgetpgrp(state.terminal);
    return foreground == getpgrp() || (foreground < 0 && errno == ENOTTY);
}

// A terminal switched to canonical input hands on what it held as a line of its own, which is
// all it counts as readable then; one that already was canonical counts only its ended lines,
// whose carriage returns its mode has already seen to.
std::sig_atomic_t bytes_held_from_before() {
    int held = 0;
    if (state.use != terminal_use::line_input || (state.found.c_lflag & ICANON) != 0 ||
        ioctl(state.terminal, FIONREAD, &held) != 0) {
        return 0;
    }
    return held;
}

// TCSANOW, not TCSAFLUSH: what was typed before the read began still counts.
bool set_ours() {
    termios in_effect{};
    if (set_mode(mode_for(state.use, state.found)) && tcgetattr(state.terminal, &in_effect) == 0 &&
        holds(state.use, in_effect)) {
        state.ours_in_effect = in_effect;
        state.unread_from_before = bytes_held_from_before();
        state.ours_set = 1;
        return true;
    }
    static_cast<void>(set_mode(state.found));
    state.ours_set = 0;
    return false;
}

// SIGTTOU is held for the change, so that putting the mode back from the background goes
// through instead of stopping the program. The handlers' masks hold it too, but not every
// emulator applies them.
bool put_back_found_mode() {
    if (state.ours_set == 0) {
        return true;
    }
    state.ours_set = 0;
    sigset_t tty_output;
    sigset_t before;
    sigemptyset(&tty_output);
    sigaddset(&tty_output, SIGTTOU);
    sigprocmask(SIG_BLOCK, &tty_output, &before);
    const bool put_back = set_mode(state.found);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return put_back;
}

void take_default_action(int signal_number) {
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, nullptr);
}

// Stops the program by the signal's default action until it is continued, then takes the signal
// again.
void stop_by(int signal_number) {
    take_default_action(signal_number);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    static_cast<void>(raise(signal_number));
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    const struct sigaction ours = action_for(signal_number);
    sigaction(signal_number, &ours, nullptr);
}

// Sets our mode once the program holds the terminal. Whatever mode the terminal has then, unless
// it is still ours, is the mode to put back at the end, as its owner may have changed it while
// the program was stopped.
void take_terminal_again() {
    termios current{};
    if (tcgetattr(state.terminal, &current) != 0) {
        state.lost = 1;
        return;
    }
    const bool still_ours = state.ours_set != 0 && same_mode(current, state.ours_in_effect);
    // Continued in the background, the program stops until it is brought back, as its mode
    // change would stop it: `fg` continues only a stopped job, so a running one would never
    // hear of it and would read on in the shell's mode.
    if (!still_ours && !holds_terminal() && sigismember(&state.replaced, SIGTTOU) == 1) {
        stop_by(SIGTTOU);
        if (tcgetattr(state.terminal, &current) != 0) {
            state.lost = 1;
            return;
        }
    }
    if (!holds_terminal()) {
        // Still in the background (its group orphaned, so not stopped): our mode waits for the
        // next continue, and reading meanwhile fails rather than take the shell's keys.
        state.ours_set = still_ours ? 1 : 0;
        return;
    }
    if (!still_ours) {
        state.found = current;
        state.ours_set = 0;
    }
    if (!set_ours()) {
        state.lost = 1;
    }
}

// ---- The signal table

enum class default_action { ends, stops, continues, none };

// The few signals whose default action leaves the program running or stops it, by name; every
// other one, the real-time signals among them and any that a system adds, ends it.
default_action default_action_of(int signal_number) {
    switch (signal_number) {
    case SIGTSTP:
    case SIGTTIN:
    case SIGTTOU:
    case SIGSTOP:
        return default_action::stops;
    case SIGCONT:
        return default_action::continues;
    case SIGCHLD:
    case SIGURG:
    case SIGWINCH:
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__) ||   \
    defined(__DragonFly__)
    // Linux ends the program on SIGIO; the BSDs ignore it.
    case SIGIO:
    case SIGINFO:
#endif
#ifdef SIGTHR
    case SIGTHR:
#endif
#ifdef SIGLIBRT
    case SIGLIBRT:
#endif
        return default_action::none;
    default:
        return default_action::ends;
    }
}

extern "C" void put_back_mode_and_end(int signal_number);
extern "C" void put_back_mode_and_stop(int signal_number);
extern "C" void take_terminal_on_continue(int signal_number);

// The program's action for the signal, or the default one where the program leaves it alone.
// No SA_RESTART: an interrupted wait or mode change comes back to the main flow, which looks
// again at what the handler changed.
struct sigaction action_for(int signal_number) {
    struct sigaction action {};
    sigfillset(&action.sa_mask);
    action.sa_flags = 0;
    switch (default_action_of(signal_number)) {
    case default_action::ends:
        action.sa_handler = put_back_mode_and_end;
        break;
    case default_action::stops:
        action.sa_handler = put_back_mode_and_stop;
        break;
    case default_action::continues:
        action.sa_handler = take_terminal_on_continue;
        break;
    case default_action::none:
        action.sa_handler = SIG_DFL;
        break;
    }
    return action;
}

// Every signal that would end, stop or continue the program, but for one ignored when it
// started: ignored, it would do none of that. The system refuses the signals that cannot be
// caught and those its C library keeps for itself.
void install_handlers() {
    sigemptyset(&state.replaced);
    for (int signal_number = 1; signal_number < signal_end; ++signal_number) {
        const struct sigaction ours = action_for(signal_number);
        struct sigaction& before = state.actions_before[static_cast<std::size_t>(signal_number)];
        if (ours.sa_handler == SIG_DFL || sigaction(signal_number, nullptr, &before) != 0 ||
            before.sa_handler == SIG_IGN) {
            continue;
        }
        if (sigaction(signal_number, &ours, nullptr) == 0) {
            sigaddset(&state.replaced, signal_number);
        }
    }
}

void put_back_handlers() {
    for (int signal_number = 1; signal_number < signal_end; ++signal_number) {
        if (sigismember(&state.replaced, signal_number) == 1) {
            sigaction(signal_number, &state.actions_before[static_cast<std::size_t>(signal_number)],
                      nullptr);
        }
    }
    sigemptyset(&state.replaced);
}

// ---- The handlers

// Only while the program holds the terminal in line input: the shell's input is not its own, and
// the key wait leaves nothing typed behind. NOFLSH in the mode found keeps what was typed, as it
// does for the signal keys.
void discard_unread_line() {
    if (state.ours_set != 0 && state.use == terminal_use::line_input &&
        (state.found.c_lflag & NOFLSH) == 0) {
        static_cast<void>(tcflush(state.terminal, TCIFLUSH));
        state.unread_from_before = 0;
    }
}

extern "C" void put_back_mode_and_end(int signal_number) {
    discard_unread_line();
    static_cast<void>(put_back_found_mode());
    // Held until this handler returns, the signal then ends the program by its default action.
    take_default_action(signal_number);
    static_cast<void>(raise(signal_number));
}

extern "C" void put_back_mode_and_stop(int signal_number) {
    const int saved_errno = errno;
    discard_unread_line();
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

} // namespace

bool enter_mode(int terminal, terminal_use use) {
    state.terminal = terminal;
    state.use = use;
    state.ours_set = 0;
    state.lost = 0;
    state.unread_from_before = 0;
    if (tcgetattr(terminal, &state.found) != 0) {
        return false;
    }
    install_handlers();
    sigset_t before;
    hold_every_signal(before);
    // A continue in between may have set it already.
    if (state.ours_set == 0) {
        take_terminal_again();
    }
    const bool taken = state.lost == 0;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (!taken) {
        put_back_handlers();
    }
    return taken;
}

bool mode_lost() {
    return state.lost != 0;
}

bool leave_mode() {
    sigset_t before;
    hold_every_signal(before);
    const bool put_back = put_back_found_mode();
    put_back_handlers();
    // A signal that came meanwhile now takes its own action, with the mode already back.
    sigprocmask(SIG_SETMASK, &before, nullptr);
    return put_back;
}

// With every signal held, no stop can discard the bytes between the count and the read, nor a
// continue count them anew; they are readable at once, so the read cannot keep the signals
// waiting.
bool read_byte_from_before_line_input(unsigned char& byte) {
    sigset_t before;
    hold_every_signal(before);
    bool got = false;
    if (state.unread_from_before > 0) {
        got = wait_until_readable(state.terminal, std::chrono::milliseconds::zero()) ==
                  readiness::readable &&
              read(state.terminal, &byte, 1) == 1;
        state.unread_from_before = got ? state.unread_from_before - 1 : 0;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (got && byte == '\r') {
        byte = '\n';
    }
    return got;
}
