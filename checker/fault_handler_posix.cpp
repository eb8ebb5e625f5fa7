// The child's fault handler: it catches a crash of a routine, tells the parent what faulted and
// where, and ends the child quietly.
#include "child_lines.h"
#include "machine.h"
#include "protocol.h"
#include "platform.h"
#include "platform_posix.h"

#include <array>
#include <sys/resource.h>

using namespace posix_platform;

namespace {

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

// What the handler saw of a fault.
struct seen_fault {
    int signal = 0;
    std::uintptr_t instruction = 0;
    bool at_address = false; // a memory fault, at `address` by `access`
    std::uintptr_t address = 0;
    memory_access access = memory_access::unknown;
};

char access_letter(memory_access access) {
    switch (access) {
    case memory_access::read:
        return 'r';
    case memory_access::write:
        return 'w';
    case memory_access::unknown:
        break;
    }
    return '?';
}

// The crash line to the parent, in the protocol's words; safe in a signal handler.
void write_crash_line(const seen_fault& fault) {
    crash_line seen;
    seen.code = static_cast<std::uintptr_t>(fault.signal);
    seen.instruction = fault.instruction;
    if (fault.at_address) {
        seen.address = fault.address;
        seen.access = access_letter(fault.access);
    }
    write_all(line_output, crash_line_writer(seen).line());
}

void report_fault(int signal, siginfo_t* info, void* context_pointer) {
    if (growing_stack != 0) {
        cannot_check("the stack cannot grow");
    }
    const auto& context = *static_cast<const ucontext_t*>(context_pointer);
    seen_fault fault;
    fault.signal = signal;
    fault.instruction = faulting_instruction(signal, *info, context);
    // Sent by a process (si_code 0 or less) or a general protection fault (SI_KERNEL): no address.
    fault.at_address = (signal == SIGSEGV || signal == SIGBUS) && info->si_code > 0;
#if defined(SI_KERNEL)
    fault.at_address = fault.at_address && info->si_code != SI_KERNEL;
#endif
    if (fault.at_address) {
        fault.address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        if (signal == SIGSEGV) {
            fault.access = fault_access(context, fault.address);
        }
    }
    write_crash_line(fault);
    _exit(128 + signal);
}

void catch_faults() {
    stack_t own_stack{};
    own_stack.ss_sp = fault_stack;
    own_stack.ss_size = sizeof fault_stack;
    if (sigaltstack(&own_stack, nullptr) != 0) {
        system_call_failed("sigaltstack");
    }
    struct sigaction action {};
    action.sa_sigaction = report_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&action.sa_mask);
    for (const int signal : caught_signals) {
        if (sigaction(signal, &action, nullptr) != 0) {
            system_call_failed("sigaction");
        }
    }
}

} // namespace

void prepare_child_process(bool in_foreground) {
    const rlimit no_core{0, 0};
    static_cast<void>(setrlimit(RLIMIT_CORE, &no_core));
    if (!in_foreground) {
        catch_faults();
        grow_stack();
    }
}
