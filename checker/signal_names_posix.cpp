/*
 * Turns signal numbers into words for reports by searching one constant table. Both public
 * functions share that search, and fault_words() falls back on signal_words() when the table has
 * no description of a fault.
 */
#include "signal_names_posix.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <string_view>

namespace {

struct signal_name {
    int number;
    std::string_view name;
    std::string_view fault; // for a fault the child's handler catches
};

// The numbers come from <csignal> because they differ between systems: SIGBUS is 7 on x86 Linux
// and 10 on macOS. An empty third field makes fault_words() give the plain signal wording.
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

// Null when the table lacks the number, so callers must test the result; otherwise it points into
// the constant table and stays valid.
const signal_name* find_signal(int number) {
    const auto* const found =
        std::find_if(signal_names.begin(), signal_names.end(),
                     [&](const signal_name& s) { return s.number == number; });
    return found != signal_names.end() ? found : nullptr;
}

} // namespace

// A number outside the table, such as 64, gives just "signal 64".
std::string signal_words(int signal) {
    std::string words = "signal " + std::to_string(signal);
    if (const signal_name* known = find_signal(signal)) {
        words += " (" + std::string(known->name) + ")";
    }
    return words;
}

std::string fault_words(int signal) {
    const signal_name* known = find_signal(signal);
    // The null test must come first, as the second one reads through the pointer.
    if (known == nullptr || known->fault.empty()) {
        return signal_words(signal);
    }
    return std::string(known->fault) + " (" + std::string(known->name) + ")";
}
