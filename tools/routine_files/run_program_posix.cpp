/*
 * Starts a program with its output and error streams on two pipes, collects both until they end,
 * then waits for its exit status. The order matters: the parent gives up its writing ends before
 * it reads, and reads everything before it waits. Pipe closes whatever is still open when
 * run_program returns or throws.
 */
#include "run_program.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#ifdef __APPLE__
// The C library of macOS declares it in no header.
extern char** environ;
#endif

namespace routine_files {
namespace {

// A pipe's two ends, closed when it goes.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        if (pipe(ends) != 0) {
            throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        close_end(0);
        close_end(1);
    }
    void close_end(int end) {
        if (ends[end] >= 0) {
            close(ends[end]);
            // Marks the end as closed, so that the destructor does not close a number the system
            // may have reused.
            ends[end] = -1;
        }
    }
};

} // namespace

ProgramOutput run_program(const std::vector<std::string>& arguments) {
    Pipe out;
    Pipe err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out.ends[0]);
    posix_spawn_file_actions_addclose(&actions, err.ends[0]);

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const auto& argument : arguments) {
        // The pointers borrow the text of ARGUMENTS, which outlives the call. The list must end in
        // a null pointer.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so the message uses that and not errno.
    if (failed != 0) {
        throw std::runtime_error("cannot run " + arguments[0] + ": " + std::strerror(failed));
    }
    // While the parent held a writing end, read would never report the end of the stream and the
    // loop below would not finish.
    out.close_end(1);
    err.close_end(1);

    // Both read at once, so that neither pipe fills while the other is waited on.
    ProgramOutput output;
    pollfd readers[2] = {{out.ends[0], POLLIN, 0}, {err.ends[0], POLLIN, 0}};
    std::string* texts[2] = {&output.out, &output.err};
    int open_readers = 2;
    while (open_readers > 0) {
        if (poll(readers, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int index = 0; index < 2; ++index) {
            // poll ignores a negative descriptor and clears its revents, so a finished stream is
            // passed over.
            if (readers[index].fd < 0 || readers[index].revents == 0) {
                continue;
            }
            char buffer[4096];
            const auto count = read(readers[index].fd, buffer, sizeof buffer);
            if (count > 0) {
                // Zero bytes means the end of the stream. An interrupted read leaves it open for
                // the next round, and another error closes it.
                texts[index]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                readers[index].fd = -1;
                --open_readers;
            }
        }
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal has no exit status, so it gets 128 plus the signal's number, as
    // in a shell: 137 for signal 9.
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return output;
}

} // namespace routine_files
