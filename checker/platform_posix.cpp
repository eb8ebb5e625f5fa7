#include "child_lines.h"
#include "platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#if defined(__linux__) && !defined(__arm__)
// The unwinder's own look-up of a function's frame description, which every GNU/Linux program
// has (libgcc, or the unwinder clang links), though no header declares it; `func` is where the
// function starts.
extern "C" {
struct dwarf_eh_bases { // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    void* tbase;        // cppcheck-suppress unusedStructMember ; filled in by the unwinder
    void* dbase;        // cppcheck-suppress unusedStructMember
    void* func;
};
const void* _Unwind_Find_FDE( // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
    void* instruction, dwarf_eh_bases* bases);
}
#endif

namespace {

// Where send_line() writes: the pipe to the parent in a child, standard error otherwise.
int line_output = STDERR_FILENO;
bool in_child = false;

// The child being run, for the parent's handlers and cannot_check(); 0 when none.
volatile sig_atomic_t running_child = 0;

// Writes all of `bytes`, or as much as the descriptor takes; safe in a signal handler.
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

[[noreturn]] void fail(const char* call) {
    const int error = errno;
    char reason[256];
    const std::size_t length = static_cast<std::size_t>(
        std::snprintf(reason, sizeof reason, "%s: %s", call, std::strerror(error)));
    cannot_check({reason, std::min(length, sizeof reason - 1)});
}

[[noreturn]] void out_of_memory() {
    cannot_check("out of memory");
}

// From the start, so that no allocation of the checker's ends in an exception it cannot even
// make, which would end it with an abort.
const std::new_handler replaced_new_handler = std::set_new_handler(out_of_memory);

// ---- The child's fault handler ------------------------------------------------------------

constexpr std::array caught_signals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT};

// A routine may leave the stack pointer anywhere, so the handler runs on a stack of its own.
alignas(16) char fault_stack[64 * 1024];

// Set while the child grows its stack before the checks: a fault then is the checker's own.
volatile sig_atomic_t growing_stack = 0;

// Grows the stack now, from the top down, so that a lack of memory shows here rather than as a
// fault in a routine's call.
void grow_stack() {
    growing_stack = 1;
    volatile char room[256 * 1024];
    for (std::size_t offset = sizeof room; offset > 0; offset -= 512) {
        room[offset - 1] = 0;
    }
    growing_stack = 0;
}

std::uintptr_t faulting_instruction(const ucontext_t& context) {
#if defined(__linux__) && defined(__x86_64__)
    return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
#elif defined(__linux__) && defined(__i386__)
    return static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_EIP]);
#elif defined(__linux__) && defined(__aarch64__)
    return static_cast<std::uintptr_t>(context.uc_mcontext.pc);
#elif defined(__linux__) && defined(__riscv)
    return static_cast<std::uintptr_t>(context.uc_mcontext.__gregs[REG_PC]);
#elif defined(__linux__) && defined(__arm__)
    return static_cast<std::uintptr_t>(context.uc_mcontext.arm_pc);
#elif defined(__linux__) && defined(__mips__)
    return static_cast<std::uintptr_t>(context.uc_mcontext.pc);
#elif defined(__APPLE__) && defined(__x86_64__)
    return static_cast<std::uintptr_t>(context.uc_mcontext->__ss.__rip);
#elif defined(__APPLE__) && defined(__aarch64__)
    return static_cast<std::uintptr_t>(context.uc_mcontext->__ss.__pc);
#else
    static_cast<void>(context);
    return 0;
#endif
}

#if defined(__linux__) && defined(__arm__)
// Whether the load or store at `instruction` (ARM code, or Thumb code when `thumb`) reads or
// writes: every such encoding has a bit that tells a load from a store, bit 20 of an ARM one,
// bit 11 of most 16-bit Thumb ones and bit 4 of the first halfword of a 32-bit one. The NEON
// element and structure loads and stores keep it one bit higher, and LDRD is a load with it
// clear.
char arm_access_kind(std::uintptr_t instruction, bool thumb) {
    const auto* const code =
        reinterpret_cast<const void*>(instruction); // NOLINT(performance-no-int-to-ptr)
    if (thumb) {
        std::uint16_t first = 0;
        std::memcpy(&first, code, sizeof first);
        if ((first >> 11) >= 0b11101) { // the first halfword of a 32-bit instruction
            const bool neon_elements = (first & 0xFF10) == 0xF900;
            return (first & (neon_elements ? 0x20 : 0x10)) != 0 ? 'r' : 'w';
        }
        if ((first >> 12) == 0b0101) { // a register offset: STR, STRH and STRB store
            return ((first >> 9) & 0x7) <= 2 ? 'w' : 'r';
        }
        return (first & 0x800) != 0 ? 'r' : 'w';
    }
    std::uint32_t word = 0;
    std::memcpy(&word, code, sizeof word);
    if ((word >> 24) == 0xF4) {
        return (word & (1U << 21)) != 0 ? 'r' : 'w';
    }
    if ((word & 0x0E1000F0) == 0x000000D0) {
        return 'r';
    }
    return (word & (1U << 20)) != 0 ? 'r' : 'w';
}
#endif

// 'w' for a write, 'r' for a read, '?' where the platform does not say cheaply. `address` is
// the address the access touched.
char access_kind(const ucontext_t& context, [[maybe_unused]] const void* address) {
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
    // The page fault's error code: bit 1 is set for a write, bit 4 for an instruction fetch.
    const auto error = static_cast<std::uint64_t>(context.uc_mcontext.gregs[REG_ERR]);
    if ((error & 0x10) != 0) {
        return '?';
    }
    return (error & 0x2) != 0 ? 'w' : 'r';
#elif defined(__linux__) && defined(__aarch64__)
    // The kernel puts the exception syndrome in a record among the others that follow the
    // general registers; for a data abort, bit 6 (WnR) is set for a write.
    constexpr std::uint32_t esr_magic = 0x45535201;
    const unsigned char* record = context.uc_mcontext.__reserved;
    const unsigned char* const end = record + sizeof context.uc_mcontext.__reserved;
    while (record + 16 <= end) {
        std::uint32_t magic = 0;
        std::uint32_t size = 0;
        std::memcpy(&magic, record, sizeof magic);
        std::memcpy(&size, record + 4, sizeof size);
        if (magic == 0 || size < 8) {
            break;
        }
        if (magic == esr_magic) {
            std::uint64_t syndrome = 0;
            std::memcpy(&syndrome, record + 8, sizeof syndrome);
            const std::uint64_t exception_class = syndrome >> 26;
            if (exception_class != 0x24 && exception_class != 0x25) {
                return '?';
            }
            return (syndrome & (1U << 6)) != 0 ? 'w' : 'r';
        }
        record += size;
    }
    return '?';
#elif defined(__linux__) && defined(__mips__)
    // MIPS reports no kind of access: the instruction tells, a load or a store by its major
    // opcode. A fault in a branch's delay slot is reported at the branch, so the instruction
    // after it is read where the first is neither; an instruction fetched from the address
    // that faulted cannot be read at all.
    const auto pc = static_cast<std::uintptr_t>(context.uc_mcontext.pc);
    for (std::uintptr_t at = pc; at <= pc + 4; at += 4) {
        if (at == reinterpret_cast<std::uintptr_t>(address)) {
            return '?';
        }
        std::uint32_t instruction = 0;
        std::memcpy(&instruction,
                    reinterpret_cast<const void*>(at), // NOLINT(performance-no-int-to-ptr)
                    sizeof instruction);
        const std::uint32_t opcode = instruction >> 26;
        // sb, sh, swl, sw; swr; sc, swc1; sdc1.
        if ((opcode >= 0x28 && opcode <= 0x2B) || opcode == 0x2E || opcode == 0x38 ||
            opcode == 0x39 || opcode == 0x3D) {
            return 'w';
        }
        // lb, lh, lwl, lw, lbu, lhu, lwr; ll, lwc1; ldc1.
        if ((opcode >= 0x20 && opcode <= 0x26) || opcode == 0x30 || opcode == 0x31 ||
            opcode == 0x35) {
            return 'r';
        }
    }
    return '?';
#elif defined(__linux__) && defined(__arm__)
    // The kernel's fault status does not reach every program (qemu-user leaves it out), but the
    // instruction tells, unless it is the one that could not be fetched.
    const auto instruction = static_cast<std::uintptr_t>(context.uc_mcontext.arm_pc);
    if (reinterpret_cast<std::uintptr_t>(address) - instruction < 4) {
        return '?';
    }
    const bool thumb = (context.uc_mcontext.arm_cpsr & (1U << 5)) != 0;
    return arm_access_kind(instruction, thumb);
#else
    static_cast<void>(context);
    return '?';
#endif
}

// Tells the parent what faulted, and where, in one line: the signal, the instruction, and for a
// memory fault the address and the access ("-" where there is none).
void report_fault(int signal, siginfo_t* info, void* context_pointer) {
    if (growing_stack != 0) {
        cannot_check("the stack cannot grow");
    }
    const auto& context = *static_cast<const ucontext_t*>(context_pointer);
    std::uintptr_t instruction = faulting_instruction(context);
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
    // After int3 the instruction pointer is already past it.
    if (signal == SIGTRAP && info->si_code == SI_KERNEL && instruction != 0) {
        --instruction;
    }
#endif
    // Sent by a process (si_code 0 or less) or a general protection fault (SI_KERNEL): no address.
    bool memory_fault = (signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0;
#if defined(SI_KERNEL)
    memory_fault = memory_fault && info->si_code != SI_KERNEL;
#endif
    crash_line seen;
    seen.code = static_cast<std::uintptr_t>(signal);
    seen.instruction = instruction;
    if (memory_fault) {
        seen.address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        seen.access = signal == SIGSEGV ? access_kind(context, info->si_addr) : '?';
    }
    write_all(line_output, crash_line_writer(seen).line());
    _exit(128 + signal);
}

void catch_faults() {
    stack_t own_stack{};
    own_stack.ss_sp = fault_stack;
    own_stack.ss_size = sizeof fault_stack;
    if (sigaltstack(&own_stack, nullptr) != 0) {
        fail("sigaltstack");
    }
    struct sigaction action {};
    action.sa_sigaction = report_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&action.sa_mask);
    for (const int signal : caught_signals) {
        if (sigaction(signal, &action, nullptr) != 0) {
            fail("sigaction");
        }
    }
}

// ---- The parent ---------------------------------------------------------------------------

// Kills the child and waits for its end, so that it is gone before the checker is; safe in a
// signal handler.
void end_running_child() {
    const pid_t child = running_child;
    if (child > 0) {
        kill(child, SIGKILL);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// An ending signal ends the child first, then the checker by the same signal.
void end_with_child(int signal) {
    end_running_child();
    static_cast<void>(std::signal(signal, SIG_DFL));
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    static_cast<void>(raise(signal));
    _exit(128 + signal);
}

void end_child_with_checker() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction action {};
    action.sa_handler = end_with_child;
    sigfillset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction before {};
        // A signal the checker was started ignoring stays ignored, as in a background job.
        if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

struct signal_name {
    int number;
    std::string_view name;
    std::string_view words; // for a fault the child's handler catches
};

constexpr std::array signal_names{
    signal_name{SIGSEGV, "SIGSEGV", "segmentation fault"},
    signal_name{SIGBUS, "SIGBUS", "bus error"},
    signal_name{SIGILL, "SIGILL", "illegal instruction"},
    signal_name{SIGFPE, "SIGFPE", "arithmetic fault"},
    signal_name{SIGTRAP, "SIGTRAP", "trace or breakpoint trap"},
    signal_name{SIGSYS, "SIGSYS", "bad system call"},
    signal_name{SIGABRT, "SIGABRT", "abort"},
    signal_name{SIGKILL, "SIGKILL", ""},
    signal_name{SIGTERM, "SIGTERM", ""},
    signal_name{SIGINT, "SIGINT", ""},
    signal_name{SIGHUP, "SIGHUP", ""},
    signal_name{SIGQUIT, "SIGQUIT", ""},
    signal_name{SIGPIPE, "SIGPIPE", ""},
    signal_name{SIGALRM, "SIGALRM", ""},
    signal_name{SIGXCPU, "SIGXCPU", ""},
    signal_name{SIGXFSZ, "SIGXFSZ", ""},
    signal_name{SIGUSR1, "SIGUSR1", ""},
    signal_name{SIGUSR2, "SIGUSR2", ""},
};

const signal_name* find_signal(int number) {
    const auto* const found =
        std::find_if(signal_names.begin(), signal_names.end(),
                     [&](const signal_name& s) { return s.number == number; });
    return found != signal_names.end() ? found : nullptr;
}

// "signal 9 (SIGKILL)"
std::string signal_words(int number) {
    std::string words = "signal " + std::to_string(number);
    if (const signal_name* known = find_signal(number)) {
        words += " (" + std::string(known->name) + ")";
    }
    return words;
}

// "segmentation fault (SIGSEGV)"
std::string fault_words(int number) {
    const signal_name* known = find_signal(number);
    if (known == nullptr || known->words.empty()) {
        return signal_words(number);
    }
    return std::string(known->words) + " (" + std::string(known->name) + ")";
}

// The code of a crash line, named.
std::string fault_words_of(std::uintptr_t code) {
    return fault_words(static_cast<int>(code));
}

// The child's CPU time may not run past this: a backstop where nothing else ends it.
constexpr rlim_t cpu_seconds = 60;

[[noreturn]] void run_as_child(int to_parent, pid_t parent, std::string_view argument,
                               void (*check)(std::string_view)) {
    line_output = to_parent;
    in_child = true;
    running_child = 0;
#if defined(__linux__)
    // Ends this process when the checker ends, however it ends; unless it ended already.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(2);
    }
#else
    static_cast<void>(parent);
#endif
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        static_cast<void>(std::signal(signal, SIG_DFL));
    }
    const rlimit cpu_limit{cpu_seconds, cpu_seconds + 5};
    static_cast<void>(setrlimit(RLIMIT_CPU, &cpu_limit));
    prepare_child_process(false);
    check(argument);
    _exit(0);
}

// How long the parent waits at most before it looks at the clock again: time spent stopped is
// counted as no more than one such step.
constexpr auto step = std::chrono::milliseconds(100);

// Whether the child is stopped (kill -STOP to it alone), from the stops and continues the system
// has reported since `stopped` was last brought up to date; its end is left to be waited for.
bool stopped_now(pid_t child, bool stopped) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WSTOPPED | WCONTINUED | WNOHANG) != 0 ||
            info.si_pid == 0) {
            return stopped;
        }
        stopped = info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED;
    }
}

// A write of bytes that may not be readable, made so that no sanitizer looks at them first: it
// would read their shadow, which for such an address may not exist either.
ssize_t write_unlooked_at(int descriptor, const void* bytes, std::size_t size) {
#if defined(__linux__)
    return syscall(SYS_write, descriptor, bytes, size);
#else
    return write(descriptor, bytes, size);
#endif
}

} // namespace

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

char* map_fenced_pages(std::size_t count) {
    const std::size_t bytes = (count + 2) * page_size();
    // cppcheck-suppress invalidFunctionArg ; an anonymous mapping takes -1 for its file
    void* mapping = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        fail("mmap");
    }
    char* first = static_cast<char*>(mapping) + page_size();
    set_access(first, count * page_size(), page_access::read_write);
    return first;
}

void set_access(char* first_page, std::size_t bytes, page_access access) {
    const int protection = access == page_access::none   ? PROT_NONE
                           : access == page_access::read ? PROT_READ
                                                         : PROT_READ | PROT_WRITE;
    if (mprotect(first_page, bytes, protection) != 0) {
        fail("mprotect");
    }
}

std::optional<std::uintptr_t> function_start(std::uintptr_t instruction) {
#if defined(__linux__) && !defined(__arm__)
    dwarf_eh_bases bases{};
    if (_Unwind_Find_FDE(reinterpret_cast<void*>(instruction), // NOLINT(performance-no-int-to-ptr)
                         &bases) != nullptr) {
        return reinterpret_cast<std::uintptr_t>(bases.func);
    }
#else
    static_cast<void>(instruction);
#endif
    return std::nullopt;
}

bool readable(const void* start, std::size_t size) {
    // The system reads the bytes on its own side of a write to a pipe, and fails with EFAULT
    // where it cannot; what was written is read back at once, so the pipe never fills.
    static int probe[2] = {-1, -1};
    if (probe[0] < 0 && pipe(probe) != 0) {
        fail("pipe");
    }
    char drained[64];
    while (size > 0) {
        const std::size_t part = std::min(size, sizeof drained);
        const ssize_t written = write_unlooked_at(probe[1], start, part);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        static_cast<void>(read(probe[0], drained, static_cast<std::size_t>(written)));
        start = static_cast<const char*>(start) + written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void cannot_check(std::string_view what) {
    if (in_child) {
        write_all(line_output, cannot_line_writer(what).line());
        _exit(2);
    }
    end_running_child();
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

void prepare_child_process(bool in_foreground) {
    const rlimit no_core{0, 0};
    static_cast<void>(setrlimit(RLIMIT_CORE, &no_core));
    if (!in_foreground) {
        catch_faults();
        grow_stack();
    }
}

child_outcome run_in_child(std::string_view argument, void (*check)(std::string_view),
                           std::chrono::milliseconds quiet_limit) {
    end_child_with_checker();
    int ends[2];
    if (pipe(ends) != 0) {
        fail("pipe");
    }
    static_cast<void>(
        std::fflush(nullptr)); // else the child would write the parent's buffered output again
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        close(ends[0]);
        run_as_child(ends[1], parent, argument, check);
    }
    running_child = child;
    close(ends[1]);

    child_outcome outcome;
    std::string pending;
    auto quiet = std::chrono::milliseconds(0);
    bool stopped = false;
    for (;;) {
        if (quiet >= quiet_limit) {
            kill(child, SIGKILL);
            outcome.ending = child_outcome::ending::timed_out;
            break;
        }
        const auto wait = std::min(step, quiet_limit - quiet);
        const auto before = std::chrono::steady_clock::now();
        pollfd from_child{ends[0], POLLIN, 0};
        const int ready = poll(&from_child, 1, static_cast<int>(wait.count()));
        stopped = stopped_now(child, stopped);
        if (!stopped) {
            quiet += std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now() - before));
        }
        if (ready <= 0) {
            continue; // nothing yet, or a signal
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
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            take_line(std::string_view(pending).substr(0, end), outcome, fault_words_of);
            pending.erase(0, end + 1);
            quiet = std::chrono::milliseconds(0);
        }
    }
    close(ends[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    running_child = 0;
    if (outcome.ending == child_outcome::ending::timed_out) {
        return outcome;
    }
    if (WIFSIGNALED(status)) {
        outcome.ending = child_outcome::ending::killed;
        outcome.status = WTERMSIG(status);
        outcome.how = signal_words(outcome.status);
    } else {
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}
