#pragma once

// A process holding a submission's routines, which the judge drives from outside: stopped
// between calls, its registers and memory read and written by the judge, run one call at a
// time. Nothing the process says about itself after its first stop is believed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// How a run of the process ended.
struct stop {
    enum class kind {
        signal,      // a signal stopped it (a return to the trap address is a SIGSEGV there)
        system_call, // it asked for a system call, which was not made
        exited,      // it ended
        ran_too_long, // it used the CPU time it was given
        lost,         // the connection to it failed or it could not be read
    } kind = kind::lost;
    int signal = 0;                        // kind::signal: the signal's number, as on Linux
    std::uint64_t pc = 0;                  // where it stopped, where known
    long system_call = -1;                 // kind::system_call: the call's number
    std::optional<std::uint64_t> address; // kind::signal: the address a memory fault touched
    int status = 0;                        // kind::exited: the exit status or ending signal
};

class inferior {
  public:
    virtual ~inferior() = default;
    virtual bool read_memory(std::uint64_t address, std::span<std::uint8_t> bytes) = 0;
    virtual bool write_memory(std::uint64_t address, std::span<const std::uint8_t> bytes) = 0;
    // One integer register by its name in the target's convention (witness_convention.h);
    // false for a name the inferior does not know.
    virtual bool read_register(std::string_view name, std::uint64_t& value) = 0;
    virtual bool write_register(std::string_view name, std::uint64_t value) = 0;
    // Runs until the next stop; kind::ran_too_long once the process has used `cpu` more CPU
    // time (the process's own, never the wall clock), after which it is stopped again.
    virtual stop resume(std::chrono::milliseconds cpu) = 0;
    // One instruction.
    virtual stop step() = 0;
};

// The program started, run up to its first SIGTRAP, and stopped there; `first_line` is the line
// it wrote on its standard output before (without the line feed). None, with `why` in words,
// where it could not be.
struct started_inferior {
    std::unique_ptr<inferior> process;
    std::string first_line;
    std::string why;
};

// Natively, under ptrace: system calls stop before they are made (kind::system_call).
started_inferior start_traced(const std::string& program);

// Under qemu-user (`emulator`, e.g. "qemu-aarch64"), through its gdb server; system calls are
// not seen.
started_inferior start_emulated(const std::string& emulator, const std::string& program);
