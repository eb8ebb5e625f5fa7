// A routine's system calls, stopped before they happen: natively on x86 Linux, through syscall
// user dispatch. While the selector byte says "block", every system call of the process raises
// SIGSYS instead, with its number, and the kernel does nothing of what it asked; the checker
// blocks only for the time of a routine's call. Under qemu-user the call is the emulator's to
// make and the prctl fails: nothing is stopped there (docs/checker.md).
#include "platform.h"
#include "platform_posix.h"
#include "system_call_names.h"

#include <csignal>
#if defined(__linux__)
#include <linux/audit.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

// Not under AddressSanitizer, whose run time makes system calls of its own inside a routine's
// call (at an exit, on a fault), which are not the routine's.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__linux__) && (defined(__x86_64__) || defined(__i386__)) &&                            \
    defined(PR_SET_SYSCALL_USER_DISPATCH) && !defined(UNDER_ADDRESS_SANITIZER)
#define STOPS_SYSTEM_CALLS 1
#endif

namespace {

#if defined(STOPS_SYSTEM_CALLS)
// SIGSYS's si_code for a call that dispatch stopped (SYS_USER_DISPATCH, which not every C
// library's headers name).
constexpr int stopped_by_dispatch = 2;

volatile char selector = SYSCALL_DISPATCH_FILTER_ALLOW;
bool dispatching = false;
#endif

} // namespace

void stop_system_calls(bool stopped) {
#if defined(STOPS_SYSTEM_CALLS)
    if (dispatching) {
        selector = stopped ? SYSCALL_DISPATCH_FILTER_BLOCK : SYSCALL_DISPATCH_FILTER_ALLOW;
    }
#else
    static_cast<void>(stopped);
#endif
}

void posix_platform::start_dispatching_system_calls() {
#if defined(STOPS_SYSTEM_CALLS)
    // No range of code is let through whatever the selector says: the selector alone decides.
    dispatching = prctl(PR_SET_SYSCALL_USER_DISPATCH, PR_SYS_DISPATCH_ON, 0, 0,
                        const_cast<char*>(&selector)) == 0;
#endif
}

void posix_platform::allow_system_calls() {
#if defined(STOPS_SYSTEM_CALLS)
    selector = SYSCALL_DISPATCH_FILTER_ALLOW;
#endif
}

std::optional<posix_platform::system_call_seen>
posix_platform::stopped_system_call(const siginfo_t& info, const ucontext_t& context) {
#if defined(STOPS_SYSTEM_CALLS)
    if (info.si_signo != SIGSYS || info.si_code != stopped_by_dispatch) {
        return std::nullopt;
    }
    system_call_seen seen;
    seen.number = static_cast<std::uintptr_t>(static_cast<unsigned>(info.si_syscall));
    // The address after the instruction: syscall, sysenter and int $0x80 take 2 bytes each.
    seen.instruction = reinterpret_cast<std::uintptr_t>(info.si_call_addr) - 2;
#if defined(__x86_64__)
    if (info.si_arch == AUDIT_ARCH_I386) {
        seen.number |= i386_numbering;
    }
    const auto first_argument = context.uc_mcontext.gregs[REG_RDI];
    const bool exits = seen.number == SYS_exit || seen.number == SYS_exit_group;
#else
    const auto first_argument = context.uc_mcontext.gregs[REG_EBX];
    const bool exits = seen.number == SYS_exit || seen.number == SYS_exit_group;
#endif
    if (exits) {
        seen.exit_status = static_cast<int>(first_argument & 0xFF);
    }
    return seen;
#else
    static_cast<void>(info);
    static_cast<void>(context);
    return std::nullopt;
#endif
}
