/*
 * Waits on one descriptor through select() or poll(), as the build chooses, and turns the call's
 * count and errno into the same four outcomes.
 */
#include "readable_wait_posix.h"

#include <cerrno>

#ifdef KEY_WAIT_SELECT
#include <sys/select.h>
#else
#include <poll.h>
#endif

#ifdef KEY_WAIT_SELECT

// select() serves where poll() cannot: macOS's poll() rejects terminal devices outright.
readiness wait_until_readable(int descriptor, std::chrono::milliseconds timeout) {
    // From FD_SETSIZE on, FD_SET would write past the set: fail instead (the key read gives -1).
    if (descriptor < 0 || descriptor >= FD_SETSIZE) {
        return readiness::failed;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(descriptor, &readable);
    timeval limit{};
    // Whole seconds and the rest in microseconds: 1500 ms gives 1 s and 500000 us, keeping tv_usec
    // below a million.
    limit.tv_sec = static_cast<decltype(limit.tv_sec)>(timeout.count() / 1000);
    limit.tv_usec = static_cast<decltype(limit.tv_usec)>(timeout.count() % 1000 * 1000);
    // A negative timeval would be an error, so a null pointer asks for no limit.
    const int ready =
        select(descriptor + 1, &readable, nullptr, nullptr, timeout.count() < 0 ? nullptr : &limit);
    if (ready > 0) {
        return readiness::readable;
    }
    if (ready == 0) {
        return readiness::timed_out;
    }
    return errno == EINTR ? readiness::interrupted : readiness::failed;
}

#else

readiness wait_until_readable(int descriptor, std::chrono::milliseconds timeout) {
    pollfd request{descriptor, POLLIN, 0};
    // A hangup or error also counts as ready, though only POLLIN is requested, and is left for
    // read to report.
    const int ready = poll(&request, 1, static_cast<int>(timeout.count()));
    if (ready > 0) {
        return readiness::readable;
    }
    if (ready == 0) {
        return readiness::timed_out;
    }
    return errno == EINTR ? readiness::interrupted : readiness::failed;
}

#endif
