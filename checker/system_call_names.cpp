/*
 * Translates a system call number into a name for reports, with the table chosen at compile time
 * for the processor. An x86-64 build carries two tables, because its routines can also make calls
 * by the i386 numbers; a flag bit in the number says which table applies. A number that the chosen
 * table lacks still gives a usable text.
 */
#include "system_call_names.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

using namespace std::string_view_literals;

// The calls a routine is likeliest to make, itself or through the C library: files, memory,
// processes, signals, time. Linux numbers them per processor.
#if defined(__x86_64__)
constexpr std::array own_names{
    std::pair{0, "read"sv},
    std::pair{1, "write"sv},
    std::pair{2, "open"sv},
    std::pair{3, "close"sv},
    std::pair{4, "stat"sv},
    std::pair{5, "fstat"sv},
    std::pair{6, "lstat"sv},
    std::pair{7, "poll"sv},
    std::pair{8, "lseek"sv},
    std::pair{9, "mmap"sv},
    std::pair{10, "mprotect"sv},
    std::pair{11, "munmap"sv},
    std::pair{12, "brk"sv},
    std::pair{13, "rt_sigaction"sv},
    std::pair{14, "rt_sigprocmask"sv},
    std::pair{16, "ioctl"sv},
    std::pair{17, "pread64"sv},
    std::pair{18, "pwrite64"sv},
    std::pair{19, "readv"sv},
    std::pair{20, "writev"sv},
    std::pair{21, "access"sv},
    std::pair{22, "pipe"sv},
    std::pair{23, "select"sv},
    std::pair{24, "sched_yield"sv},
    std::pair{28, "madvise"sv},
    std::pair{32, "dup"sv},
    std::pair{33, "dup2"sv},
    std::pair{34, "pause"sv},
    std::pair{35, "nanosleep"sv},
    std::pair{37, "alarm"sv},
    std::pair{38, "setitimer"sv},
    std::pair{39, "getpid"sv},
    std::pair{41, "socket"sv},
    std::pair{42, "connect"sv},
    std::pair{56, "clone"sv},
    std::pair{57, "fork"sv},
    std::pair{58, "vfork"sv},
    std::pair{59, "execve"sv},
    std::pair{60, "exit"sv},
    std::pair{61, "wait4"sv},
    std::pair{62, "kill"sv},
    std::pair{63, "uname"sv},
    std::pair{72, "fcntl"sv},
    std::pair{74, "fsync"sv},
    std::pair{77, "ftruncate"sv},
    std::pair{79, "getcwd"sv},
    std::pair{80, "chdir"sv},
    std::pair{82, "rename"sv},
    std::pair{83, "mkdir"sv},
    std::pair{84, "rmdir"sv},
    std::pair{85, "creat"sv},
    std::pair{87, "unlink"sv},
    std::pair{89, "readlink"sv},
    std::pair{90, "chmod"sv},
    std::pair{96, "gettimeofday"sv},
    std::pair{102, "getuid"sv},
    std::pair{110, "getppid"sv},
    std::pair{186, "gettid"sv},
    std::pair{200, "tkill"sv},
    std::pair{201, "time"sv},
    std::pair{202, "futex"sv},
    std::pair{217, "getdents64"sv},
    std::pair{228, "clock_gettime"sv},
    std::pair{230, "clock_nanosleep"sv},
    std::pair{231, "exit_group"sv},
    std::pair{234, "tgkill"sv},
    std::pair{257, "openat"sv},
    std::pair{263, "unlinkat"sv},
    std::pair{293, "pipe2"sv},
    std::pair{302, "prlimit64"sv},
    std::pair{318, "getrandom"sv},
    std::pair{435, "clone3"sv},
};
#endif
#if defined(__x86_64__) || defined(__i386__)
// Built on x86-64 too, for calls made through int $0x80. The two numberings must not be mixed: 11
// is execve here but munmap in the x86-64 table.
constexpr std::array i386_names{
    std::pair{1, "exit"sv},
    std::pair{2, "fork"sv},
    std::pair{3, "read"sv},
    std::pair{4, "write"sv},
    std::pair{5, "open"sv},
    std::pair{6, "close"sv},
    std::pair{7, "waitpid"sv},
    std::pair{8, "creat"sv},
    std::pair{10, "unlink"sv},
    std::pair{11, "execve"sv},
    std::pair{12, "chdir"sv},
    std::pair{13, "time"sv},
    std::pair{15, "chmod"sv},
    std::pair{19, "lseek"sv},
    std::pair{20, "getpid"sv},
    std::pair{24, "getuid"sv},
    std::pair{27, "alarm"sv},
    std::pair{29, "pause"sv},
    std::pair{33, "access"sv},
    std::pair{37, "kill"sv},
    std::pair{38, "rename"sv},
    std::pair{39, "mkdir"sv},
    std::pair{40, "rmdir"sv},
    std::pair{41, "dup"sv},
    std::pair{42, "pipe"sv},
    std::pair{45, "brk"sv},
    std::pair{54, "ioctl"sv},
    std::pair{55, "fcntl"sv},
    std::pair{63, "dup2"sv},
    std::pair{64, "getppid"sv},
    std::pair{78, "gettimeofday"sv},
    std::pair{85, "readlink"sv},
    std::pair{90, "mmap"sv},
    std::pair{91, "munmap"sv},
    std::pair{102, "socketcall"sv},
    std::pair{104, "setitimer"sv},
    std::pair{118, "fsync"sv},
    std::pair{120, "clone"sv},
    std::pair{122, "uname"sv},
    std::pair{125, "mprotect"sv},
    std::pair{126, "sigprocmask"sv},
    std::pair{146, "writev"sv},
    std::pair{158, "sched_yield"sv},
    std::pair{162, "nanosleep"sv},
    std::pair{168, "poll"sv},
    std::pair{174, "rt_sigaction"sv},
    std::pair{175, "rt_sigprocmask"sv},
    std::pair{180, "pread64"sv},
    std::pair{181, "pwrite64"sv},
    std::pair{183, "getcwd"sv},
    std::pair{190, "vfork"sv},
    std::pair{192, "mmap2"sv},
    std::pair{195, "stat64"sv},
    std::pair{197, "fstat64"sv},
    std::pair{220, "getdents64"sv},
    std::pair{221, "fcntl64"sv},
    std::pair{224, "gettid"sv},
    std::pair{238, "tkill"sv},
    std::pair{240, "futex"sv},
    std::pair{252, "exit_group"sv},
    std::pair{265, "clock_gettime"sv},
    std::pair{267, "clock_nanosleep"sv},
    std::pair{270, "tgkill"sv},
    std::pair{295, "openat"sv},
    std::pair{301, "unlinkat"sv},
    std::pair{355, "getrandom"sv},
    std::pair{435, "clone3"sv},
};
#endif
#if defined(__i386__)
// On i386 the processor's own numbering is this same table, so system_call_name() can use
// own_names whatever the target.
constexpr auto own_names = i386_names;
#elif !defined(__x86_64__)
// Elsewhere the table is empty but still has to exist for system_call_name() to compile; every
// lookup then ends in the "system call N" wording. The element type is spelt out because there are
// no entries to deduce it from.
constexpr std::array<std::pair<int, std::string_view>, 0> own_names{};
#endif

// A template because each table's length is part of its array type. The search is linear, so
// entries need no particular order, but if a number stood twice the first entry would win.
template <typename table_type> std::string name_in(const table_type& names, std::uint64_t number) {
    const auto* const found = std::find_if(names.begin(), names.end(), [&](const auto& entry) {
        // Widens the table's int rather than narrowing the number: cut to 32 bits, a number with
        // i386_numbering set would match an entry of the wrong table.
        return static_cast<std::uint64_t>(entry.first) == number;
    });
    return found != names.end() ? std::string(found->second)
                                : "system call " + std::to_string(number);
}

} // namespace

// The flag is looked at only in an x86-64 build, the only one where a routine has two numberings
// to choose from.
std::string system_call_name(std::uint64_t number) {
#if defined(__x86_64__)
    // For example, 5 alone is fstat, while 5 with the flag set, 4294967301, is open.
    if ((number & i386_numbering) != 0) {
        // The flag must be cleared before the search, since the entries hold bare numbers. The
        // suffix is added to unknown numbers as well: 400 gives "system call 400, the 32-bit one
        // through int $0x80".
        return name_in(i386_names, number & ~i386_numbering) + ", the 32-bit one through int $0x80";
    }
#endif
    return name_in(own_names, number);
}
