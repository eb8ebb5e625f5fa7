// A call single-stepped, with the memory below the stack pointer overwritten before each of the
// routine's instructions, as a signal handler's frame would overwrite it at any moment: natively
// on x86 Linux, where the trampoline sets the trap flag right before the call and SIGTRAP comes
// after every instruction. The handler runs on a stack of its own and writes a marker below the
// routine's stack pointer, past the red zone the convention leaves the routine; a routine that
// kept data there reads the marker back. Under qemu-user the trap flag is the emulator's
// business, and nothing is stepped (docs/checker.md).
#include "platform.h"
#include "platform_posix.h"

#include <array>
#include <csetjmp>
#include <csignal>
#include <cstring>

#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__))
#define STEPS_CALLS 1
#endif

namespace {

#if defined(STEPS_CALLS)

#if defined(__x86_64__)
constexpr stack_below layout{"rsp", 128};
constexpr int stack_register = REG_RSP;
constexpr int instruction_register = REG_RIP;
#else
constexpr stack_below layout{"esp", 0};
constexpr int stack_register = REG_ESP;
constexpr int instruction_register = REG_EIP;
#endif
constexpr greg_t trap_flag = 0x100;
// The faults that end a stepped call, in the foreground (--call) as in a child.
constexpr std::array crash_signals{SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// How many bytes below the red zone are overwritten, with what, and for how many instructions
// at most: past that the routine runs on unstepped, so that a long loop takes no longer than
// the check allows.
constexpr std::size_t overwritten = 256;
constexpr unsigned char marker = 0x5A;
constexpr unsigned long step_limit = 5000;
// How far below its stack pointer at entry the routine's stack may reach and still be written:
// the checker's stack, grown before the checks, reaches that far.
constexpr std::uintptr_t stack_reach = std::uintptr_t{64} * 1024;

struct stepping {
    std::uintptr_t entry_sp = 0; // the stack pointer at the routine's first instruction
    std::uintptr_t return_address = 0;
    unsigned long steps = 0;
    std::uintptr_t filled_low = 0; // the bytes the last step overwrote; empty when equal
    std::uintptr_t filled_high = 0;
    bool kept_found = false;
    std::ptrdiff_t kept_at = 0;
};

stepping state;
sigjmp_buf out_of_call;
volatile sig_atomic_t in_stepped_call = 0;
alignas(16) char step_stack[64 * 1024];

unsigned char* byte_at(std::uintptr_t address) {
    return reinterpret_cast<unsigned char*>(address); // NOLINT(performance-no-int-to-ptr)
}

// Bytes the last step overwrote that the instruction since has changed, while they still lie
// below the stack pointer's red zone: the routine keeps data there. The lowest of the changed
// bytes nearest the stack pointer is taken for where it starts; a byte of the data that happens
// to equal the marker looks unchanged, so the data runs on across less than a word of those.
void look_for_kept_data(std::uintptr_t sp, std::uintptr_t low, std::uintptr_t high) {
    const std::uintptr_t from = high < state.filled_high ? high : state.filled_high;
    const std::uintptr_t to = low > state.filled_low ? low : state.filled_low;
    if (from <= to) {
        return;
    }
    std::uintptr_t address = from;
    while (address > to && *byte_at(address - 1) == marker) {
        --address;
    }
    if (address == to) {
        return;
    }
    std::uintptr_t lowest = address - 1; // the highest byte changed
    for (std::uintptr_t at = lowest; at > to && lowest - at < sizeof(std::uintptr_t);) {
        --at;
        if (*byte_at(at) != marker) {
            lowest = at;
        }
    }
    state.kept_found = true;
    state.kept_at = static_cast<std::ptrdiff_t>(lowest) - static_cast<std::ptrdiff_t>(sp);
}

// A fault in a stepped call ends the call, not the process: run_stepped says it crashed.
void leave_stepped_call(int /*signal*/) {
    if (in_stepped_call != 0) {
        in_stepped_call = 0;
        siglongjmp(out_of_call, 1);
    }
}

void step(int signal, siginfo_t* info, void* context_pointer) {
    if (info->si_code != TRAP_TRACE) {
        leave_stepped_call(signal); // a trap of the routine's own
        return;
    }
    auto& registers = static_cast<ucontext_t*>(context_pointer)->uc_mcontext.gregs;
    const auto sp = static_cast<std::uintptr_t>(registers[stack_register]);
    const auto instruction = static_cast<std::uintptr_t>(registers[instruction_register]);
    if (state.steps == 0) {
        state.entry_sp = sp;
        state.return_address = *reinterpret_cast<const std::uintptr_t*>(sp); // NOLINT
    }
    const bool returned = instruction == state.return_address && sp > state.entry_sp;
    if (returned || ++state.steps > step_limit) {
        registers[REG_EFL] &= ~trap_flag;
        return;
    }
    const std::uintptr_t high = sp - layout.red_zone;
    const std::uintptr_t low = high - overwritten;
    if (low < state.entry_sp - stack_reach || sp > state.entry_sp + sizeof(std::uintptr_t)) {
        state.filled_low = state.filled_high = 0; // the stack pointer is elsewhere: not its stack
        return;
    }
    if (!state.kept_found) {
        look_for_kept_data(sp, low, high);
    }
    std::memset(byte_at(low), marker, overwritten);
    state.filled_low = low;
    state.filled_high = high;
}

#endif

} // namespace

std::optional<stack_below> stepped_calls() {
#if defined(STEPS_CALLS)
    return layout;
#else
    return std::nullopt;
#endif
}

stepped_call run_stepped(void (*call)(void* context), void* context) {
    stepped_call outcome;
#if defined(STEPS_CALLS)
    stack_t own_stack{};
    if (sigaltstack(nullptr, &own_stack) == 0 && (own_stack.ss_flags & SS_DISABLE) != 0) {
        own_stack.ss_sp = step_stack;
        own_stack.ss_size = sizeof step_stack;
        own_stack.ss_flags = 0;
        if (sigaltstack(&own_stack, nullptr) != 0) {
            posix_platform::system_call_failed("sigaltstack");
        }
    }
    struct sigaction stepping_action {};
    stepping_action.sa_sigaction = step;
    stepping_action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigfillset(&stepping_action.sa_mask);
    struct sigaction leaving_action = stepping_action;
    leaving_action.sa_flags = SA_ONSTACK;
    leaving_action.sa_handler = leave_stepped_call;
    std::array<struct sigaction, crash_signals.size()> before_crash{};
    struct sigaction before {};
    bool installed = sigaction(SIGTRAP, &stepping_action, &before) == 0;
    for (std::size_t index = 0; index < crash_signals.size(); ++index) {
        installed = installed &&
                    sigaction(crash_signals[index], &leaving_action, &before_crash[index]) == 0;
    }
    if (!installed) {
        posix_platform::system_call_failed("sigaction");
    }
    state = stepping{};
    if (sigsetjmp(out_of_call, 1) == 0) {
        in_stepped_call = 1;
        call(context);
        in_stepped_call = 0;
    } else {
        outcome.crashed = true;
    }
    static_cast<void>(sigaction(SIGTRAP, &before, nullptr));
    for (std::size_t index = 0; index < crash_signals.size(); ++index) {
        static_cast<void>(sigaction(crash_signals[index], &before_crash[index], nullptr));
    }
    if (state.kept_found) {
        outcome.kept_at = state.kept_at;
    }
#else
    call(context);
#endif
    return outcome;
}
