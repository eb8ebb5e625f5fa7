#include "console.h"
#include "key_decoder.h"
#include "line_source.h"
#include "readable_wait_posix.h"
#include "terminal_mode_posix.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

using steady_clock = std::chrono::steady_clock;

// What the wait for a byte gives besides no_byte_in_time and source_failed.
constexpr int byte_waiting = 256;

// The terminal's bytes, one read at a time, so that nothing of a later key is taken.
class terminal_bytes final : public key_byte_source {
  public:
    explicit terminal_bytes(int terminal) : terminal_(terminal) {}

    int next_byte(std::chrono::milliseconds timeout) override {
        const int waited = wait_for_byte(timeout);
        if (waited != byte_waiting) {
            return waited;
        }
        unsigned char byte = 0;
        ssize_t got = 0;
        do {
            got = read(terminal_, &byte, 1);
        } while (got < 0 && errno == EINTR && !mode_lost());
        return got == 1 ? byte : source_failed;
    }

  private:
    // A stop and continue on the way interrupts the wait, which goes on for the time left.
    int wait_for_byte(std::chrono::milliseconds timeout) const {
        const auto deadline = steady_clock::now() + timeout;
        for (;;) {
            auto left = timeout;
            if (timeout >= std::chrono::milliseconds::zero()) {
                left = std::max(
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()),
                    std::chrono::milliseconds::zero());
            }
            switch (wait_until_readable(terminal_, left)) {
            case readiness::readable:
                return byte_waiting;
            case readiness::timed_out:
                return no_byte_in_time;
            case readiness::failed:
                return source_failed;
            case readiness::interrupted:
                if (mode_lost()) {
                    return source_failed;
                }
                break;
            }
        }
    }

    int terminal_;
};

// Standard input when it is a terminal, else -1. It is read one byte at a time, past the C
// library's buffer: in line input a read gives no more than the line, so that a key typed ahead
// with it stays in the terminal for the key read.
int line_terminal = -1;
bool line_input_set = false;

// Waits until descriptor can be read; false when it cannot be waited on.
bool wait_for_input(int descriptor) {
    for (;;) {
        switch (wait_until_readable(descriptor, wait_without_limit)) {
        case readiness::readable:
            return true;
        case readiness::interrupted:
            break;
        case readiness::timed_out:
        case readiness::failed:
            return false;
        }
    }
}

// Standard input left non-blocking by another program gives EAGAIN until bytes arrive.
bool nothing_yet(int failure) {
    return failure == EAGAIN || failure == EWOULDBLOCK;
}

// A stop and continue on the way interrupts the read, which goes on in line input set again.
int next_terminal_byte() {
    if (unsigned char typed_before = 0;
        line_input_set && read_byte_from_before_line_input(typed_before)) {
        return typed_before;
    }
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = read(line_terminal, &byte, 1);
        if (got == 1) {
            return byte;
        }
        const int failure = errno;
        if (got < 0 && failure == EINTR && !(line_input_set && mode_lost())) {
            continue;
        }
        if (got < 0 && nothing_yet(failure) && wait_for_input(line_terminal)) {
            continue;
        }
        return EOF;
    }
}

int next_stream_byte(std::FILE* source) {
    for (;;) {
        const int byte = std::getc(source);
        if (byte != EOF || std::ferror(source) == 0 || !nothing_yet(errno)) {
            return byte;
        }
        std::clearerr(source);
        if (!wait_for_input(fileno(source))) {
            return EOF;
        }
    }
}

} // namespace

int read_key() {
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return key_unreadable;
    }
    int key = key_unreadable;
    if (enter_mode(terminal, terminal_use::key_wait)) {
        terminal_bytes source(terminal);
        key = decode_key(source);
        if (!leave_mode()) {
            key = key_unreadable;
        }
    }
    close(terminal);
    return key;
}

// A read left by an earlier user of the stream does not count against this line. Where the
// terminal's mode cannot be set, the line is read in the mode it has.
void begin_line(std::FILE* source) {
    std::clearerr(source);
    const int descriptor = fileno(source);
    if (descriptor >= 0 && isatty(descriptor) != 0) {
        line_terminal = descriptor;
        line_input_set = enter_mode(descriptor, terminal_use::line_input);
    }
}

int next_line_byte(std::FILE* source) {
    return line_terminal >= 0 ? next_terminal_byte() : next_stream_byte(source);
}

void end_line(std::FILE* /*source*/) {
    if (line_input_set) {
        static_cast<void>(leave_mode());
    }
    line_terminal = -1;
    line_input_set = false;
}
