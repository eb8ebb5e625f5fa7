#include "console.h"
#include "key_decoder.h"
#include "line_source.h"
#include "raw_terminal_posix.h"
#include "readable_wait_posix.h"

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
        } while (got < 0 && errno == EINTR && !raw_mode_lost());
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
                if (raw_mode_lost()) {
                    return source_failed;
                }
                break;
            }
        }
    }

    int terminal_;
};

} // namespace

int read_key() {
    const int terminal = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0) {
        return key_unreadable;
    }
    int key = key_unreadable;
    if (enter_raw_mode(terminal)) {
        terminal_bytes source(terminal);
        key = decode_key(source);
        if (!leave_raw_mode()) {
            key = key_unreadable;
        }
    }
    close(terminal);
    return key;
}

// A read left by an earlier user of the stream does not count against this line.
void prepare_line_source(std::FILE* source) {
    std::clearerr(source);
}

// Standard input left non-blocking by another program gives EAGAIN until bytes arrive.
bool wait_for_line_source(std::FILE* source) {
    const int failure = errno;
    const bool nothing_yet = failure == EAGAIN || failure == EWOULDBLOCK;
    if (std::ferror(source) == 0 || !nothing_yet) {
        return false;
    }
    std::clearerr(source);
    for (;;) {
        switch (wait_until_readable(fileno(source), wait_without_limit)) {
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
