#pragma once

// What the checker needs from the platform: pages it can fence and protect, and a child process
// that runs one routine's checks, so that a crash, a hang or an exit of the routine ends only
// the child, and the parent learns how and where.

#include "protocol.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::size_t page_size();

// Maps `count` readable and writable pages with an inaccessible page right before and right
// after them, and gives back the first byte; the pages stay mapped until the process ends.
char* map_fenced_pages(std::size_t count);

enum class page_access { none, read, read_write };

// Sets the access of whole pages.
void set_access(char* first_page, std::size_t bytes, page_access access);

// Whether all `size` bytes from `start` can be read, asked of the system rather than tried, so
// that an address a routine gave back is looked at before the checker reads through it.
bool readable(const void* start, std::size_t size);

// The start of the function whose code holds `instruction`, as the program's symbol table says
// (on Windows its unwind tables); none where it says nothing (assembly written without .type and
// .size, code outside the program, or a system whose tables the checker does not read).
std::optional<std::uintptr_t> function_start(std::uintptr_t instruction);

// Where the checker cannot check (no memory, no descriptors, no process), it stops: it says why
// on standard error and ends with status 2; in a child it first tells the parent, which stops
// the same way.
[[noreturn]] void cannot_check(std::string_view what);

// A crash in the child, as its fault handler saw it.
struct crash {
    std::string what;                      // "segmentation fault (SIGSEGV)"
    std::uintptr_t instruction = 0;        // the faulting instruction's address, in the child
    std::optional<std::uintptr_t> address; // for a memory fault, the address it touched
    enum class access { unknown, read, write } access = access::unknown;
};

struct child_outcome {
    // The last line of the checks the child sent (none when it sent none, or when the last one
    // could not be read); its crash lines and cannot-check lines are taken in apart.
    std::optional<child_line> last_line;
    std::optional<crash> crashed; // what the child's fault handler saw, if it caught a fault
    enum class ending { exited, killed, timed_out } ending = ending::exited;
    int status = 0;  // ending::exited: the exit status; ending::killed: the signal
    std::string how; // ending::killed in words: "signal 9 (SIGKILL)"
};

// Runs `check(argument)` in a child process, which reports through send_line(), and ends the
// child when it has not sent a line for `quiet_limit` of its running time (time it spends
// stopped does not count). The child never outlives the checker. On Windows the child is this
// program started again as `program --check "<argument>"` (one argument, which holds no quote),
// and main runs the check itself on it.
child_outcome run_in_child(std::string_view argument, void (*check)(std::string_view argument),
                           std::chrono::milliseconds quiet_limit);

// In the child: hands one line to the parent at once, unbuffered. Outside a child (a call run
// again by hand), writes it to standard error.
void send_line(std::string_view line);

// Before the checks of a child, or of a call run again by hand (`in_foreground`): a crash is
// caught and reported to the parent (`crashed` above) and ends the process quietly, with no
// core file. In the foreground nothing is caught, so that a debugger stops at the fault.
void prepare_child_process(bool in_foreground);

// While `stopped`, every system call of this process is stopped before it happens, and the
// child reports it as a crash: the signal SIGSYS, the call's number as the address touched. An
// exit is let through, so that the process ends with the status asked for. Natively on x86
// Linux (syscall user dispatch); elsewhere nothing is stopped. The checker stops them only for
// the time a routine's call takes, so that its own calls (lines to the parent, page
// protections) go through.
void stop_system_calls(bool stopped);

// The memory below the stack pointer, which a signal handler overwrites at any moment: where
// the checker can run a call single-stepped (natively on x86 Linux), which register is the
// stack pointer and how many bytes below it are the routine's own (System V's red zone).
struct stack_below {
    std::string_view stack_pointer; // "esp"
    std::size_t red_zone = 0;
};
std::optional<stack_below> stepped_calls();

// How a single-stepped call went: whether it crashed (caught: it did not return), and the first
// place, from the stack pointer, where the routine left data that the overwrite then changed.
struct stepped_call {
    bool crashed = false;
    std::optional<std::ptrdiff_t> kept_at;
};

// Runs `call(context)`, whose checked_call has single_step set, with the bytes below the stack
// pointer (past any red zone) overwritten before each of the routine's instructions.
stepped_call run_stepped(void (*call)(void* context), void* context);
