#pragma once

// What the files of the POSIX platform share: where the child's lines go, a write that is safe
// in a signal handler, the child being run, and how a failed system call stops the checker.

#include <csignal>
#include <cstdint>
#include <optional>
#include <string_view>
#include <sys/ucontext.h>
#include <unistd.h>

namespace posix_platform {

// Where send_line() writes: the pipe to the parent in a child, standard error otherwise.
inline int line_output = STDERR_FILENO;
inline bool in_child = false;

// The child being run, for the parent's handlers and cannot_check(); 0 when none.
inline volatile sig_atomic_t running_child = 0;

// Writes all of `bytes`, or as much as the descriptor takes; safe in a signal handler.
void write_all(int descriptor, std::string_view bytes);

// Kills the running child, if any, and waits for its end, so that it is gone before the
// checker is; safe in a signal handler.
void kill_running_child();

// Stops as cannot_check() does, with the failed call's name and the system's reason.
[[noreturn]] void system_call_failed(const char* call);

// In the child: turns on the stopping of system calls (stop_system_calls()), where the system
// has it.
void start_dispatching_system_calls();

// Lets system calls through again; safe in a signal handler, which calls it before its own.
void allow_system_calls();

// A system call that stop_system_calls() stopped, as its SIGSYS tells: its number, the address
// of its instruction, and for an exit the status asked for.
struct system_call_seen {
    std::uintptr_t number = 0;
    std::uintptr_t instruction = 0;
    std::optional<int> exit_status;
};
std::optional<system_call_seen> stopped_system_call(const siginfo_t& info,
                                                    const ucontext_t& context);

} // namespace posix_platform
