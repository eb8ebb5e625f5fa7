// What the checker writes whatever state it is in: the child's lines to the parent, and why it
// cannot check.
#include "child_lines.h"
#include "platform.h"
#include "protocol.h"
#include "platform_posix.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace posix_platform {

void write_all(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void system_call_failed(const char* call) {
    const int error = errno;
    char reason[256];
    const std::size_t length = static_cast<std::size_t>(
        std::snprintf(reason, sizeof reason, "%s: %s", call, std::strerror(error)));
    cannot_check({reason, std::min(length, sizeof reason - 1)});
}

} // namespace posix_platform

using namespace posix_platform;

namespace {

[[noreturn]] void out_of_memory() {
    cannot_check("out of memory");
}

// From the start, so that no allocation of the checker's ends in an exception it cannot even
// make, which would end it with an abort.
const std::new_handler replaced_new_handler = std::set_new_handler(out_of_memory);

} // namespace

void cannot_check(std::string_view what) {
    if (in_child) {
        write_all(line_output, cannot_line_writer(what).line());
        _exit(2);
    }
    kill_running_child();
    constexpr std::string_view opening = "check_routines: cannot check: ";
    write_all(STDERR_FILENO, opening);
    write_all(STDERR_FILENO, what);
    write_all(STDERR_FILENO, "\n");
    static_cast<void>(std::fflush(stdout));
    _exit(2);
}

void send_line(std::string_view line) {
    write_all(line_output, line);
    write_all(line_output, "\n");
}
