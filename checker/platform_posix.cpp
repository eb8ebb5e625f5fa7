#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Where send_line() writes: the pipe to the parent in a child, standard output otherwise.
int line_output = STDOUT_FILENO;

[[noreturn]] void fail(const char* what) {
    std::perror(what);
    std::exit(2);
}

} // namespace

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

char* map_pages_before_guard(std::size_t count) {
    const std::size_t bytes = (count + 1) * page_size();
    const int prot = PROT_READ | PROT_WRITE;
    // cppcheck-suppress invalidFunctionArg ; an anonymous mapping takes -1 for its file
    void* mapping = mmap(nullptr, bytes, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        fail("mmap");
    }
    char* first = static_cast<char*>(mapping);
    if (mprotect(first + count * page_size(), page_size(), PROT_NONE) != 0) {
        fail("mprotect");
    }
    return first;
}

void set_read_only(char* first_page, std::size_t bytes, bool read_only) {
    if (mprotect(first_page, bytes, read_only ? PROT_READ : PROT_READ | PROT_WRITE) != 0) {
        fail("mprotect");
    }
}

void send_line(std::string_view line) {
    std::string whole(line);
    whole += '\n';
    std::size_t sent = 0;
    while (sent < whole.size()) {
        const ssize_t written = write(line_output, whole.data() + sent, whole.size() - sent);
        if (written < 0 && errno != EINTR) {
            std::_Exit(2);
        }
        sent += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
}

void prepare_child_process() {
    const rlimit no_core{0, 0};
    static_cast<void>(setrlimit(RLIMIT_CORE, &no_core));
}

child_outcome run_in_child(std::string_view routine, void (*check)(std::string_view),
                           std::chrono::milliseconds quiet_limit) {
    int ends[2];
    if (pipe(ends) != 0) {
        fail("pipe");
    }
    static_cast<void>(
        std::fflush(nullptr)); // else the child would write the parent's buffered output again
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        close(ends[0]);
        line_output = ends[1];
        prepare_child_process();
        check(routine);
        std::_Exit(0);
    }
    close(ends[1]);

    child_outcome outcome;
    std::string pending;
    auto deadline = std::chrono::steady_clock::now() + quiet_limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{ends[0], POLLIN, 0};
        const int ready =
            poll(&readable, 1, static_cast<int>(std::max<decltype(left.count())>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            kill(child, SIGKILL);
            outcome.timed_out = true;
            break;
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
        if (take_last_line(pending, outcome.last_line)) {
            deadline = std::chrono::steady_clock::now() + quiet_limit;
        }
    }
    close(ends[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        outcome.exited_normally = WEXITSTATUS(status) == 0;
        outcome.ending = "exit status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        outcome.ending = "signal " + std::to_string(WTERMSIG(status));
    }
    return outcome;
}
