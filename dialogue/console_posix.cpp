#include "console.h"
#include "key_decoder.h"
#include "line_source.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The signals that end the program from outside while the keyboard is raw.
constexpr std::array<int, 4> ending_signals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Read by the signal handler, so set before the keyboard goes raw.
int raw_terminal = -1;
termios mode_to_restore{};

extern "C" void restore_mode_and_end(int signal_number) {
    // Should either call fail there is nothing more a handler could do.
    static_cast<void>(tcsetattr(raw_terminal, TCSANOW, &mode_to_restore));
    // SA_RESETHAND made the default action current again; it runs once this handler returns.
    static_cast<void>(raise(signal_number));
}

struct saved_actions {
    std::array<struct sigaction, ending_signals.size()> actions{};
    std::array<bool, ending_signals.size()> replaced{};
};

// A signal that was ignored stays ignored: it would not have ended the program either.
saved_actions restore_mode_on_ending_signals() {
    saved_actions saved;
    struct sigaction restoring {};
    restoring.sa_handler = restore_mode_and_end;
    restoring.sa_flags = SA_RESETHAND;
    sigemptyset(&restoring.sa_mask);
    for (std::size_t index = 0; index < ending_signals.size(); ++index) {
        sigaction(ending_signals[index], nullptr, &saved.actions[index]);
        if (saved.actions[index].sa_handler != SIG_IGN) {
            saved.replaced[index] = sigaction(ending_signals[index], &restoring, nullptr) == 0;
        }
    }
    return saved;
}

void put_back(const saved_actions& saved) {
    for (std::size_t index = 0; index < ending_signals.size(); ++index) {
        if (saved.replaced[index]) {
            sigaction(ending_signals[index], &saved.actions[index], nullptr);
        }
    }
}

// Every key byte as the terminal sends it: no echo, no line editing, no signal, flow control or
// carriage-return keys, all eight bits.
termios raw_mode_of(termios mode) {
    mode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF);
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    return mode;
}

// The terminal's bytes, one read at a time, so that nothing of a later key is taken.
class terminal_bytes final : public key_byte_source {
  public:
    explicit terminal_bytes(int terminal) : terminal_(terminal) {}

    int next_byte(std::chrono::milliseconds timeout) override {
        pollfd request{terminal_, POLLIN, 0};
        int ready = 0;
        do {
            ready = poll(&request, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        if (ready == 0) {
            return no_byte_in_time;
        }
        if (ready < 0) {
            return source_failed;
        }
        unsigned char byte = 0;
        ssize_t got = 0;
        do {
            got = read(terminal_, &byte, 1);
        } while (got < 0 && errno == EINTR);
        return got == 1 ? byte : source_failed;
    }

  private:
    int terminal_;
};

bool set_mode(int terminal, const termios& mode) {
    int result = 0;
    do {
        result = tcsetattr(terminal, TCSANOW, &mode);
    } while (result < 0 && errno == EINTR);
    return result == 0;
}

int read_key_from(int terminal) {
    if (tcgetattr(terminal, &mode_to_restore) != 0) {
        return key_unreadable;
    }
    raw_terminal = terminal;
    const saved_actions saved = restore_mode_on_ending_signals();

    // TCSANOW, not TCSAFLUSH: a key typed before the wait began still counts.
    int key = key_unreadable;
    if (set_mode(terminal, raw_mode_of(mode_to_restore))) {
        terminal_bytes source(terminal);
        key = decode_key(source);
    }
    if (!set_mode(terminal, mode_to_restore)) {
        key = key_unreadable;
    }

    put_back(saved);
    return key;
}

} // namespace

int read_key() {
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return key_unreadable;
    }
    const int key = read_key_from(terminal);
    close(terminal);
    return key;
}

void prepare_line_source(std::FILE* /*source*/) {}

bool wait_for_line_source(std::FILE* /*source*/) {
    return false;
}
