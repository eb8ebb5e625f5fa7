// The witness process natively, under ptrace: started as the judge's traced child, run between
// stops with PTRACE_SYSEMU, so that a system call it asks for stops it before the kernel makes
// it. An i386 program is traced from the 64-bit judge: its registers come in the x86-64 layout,
// each holding the 32-bit register of the same role.
#include "inferior.h"
#include "system_call_names.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct register_field {
    std::string_view name; // cppcheck-suppress unusedStructMember
    unsigned long long user_regs_struct::*field;
};

constexpr std::array x86_64_registers{
    register_field{"rax", &user_regs_struct::rax},
    register_field{"rbx", &user_regs_struct::rbx},
    register_field{"rcx", &user_regs_struct::rcx},
    register_field{"rdx", &user_regs_struct::rdx},
    register_field{"rsi", &user_regs_struct::rsi},
    register_field{"rdi", &user_regs_struct::rdi},
    register_field{"rbp", &user_regs_struct::rbp},
    register_field{"rsp", &user_regs_struct::rsp},
    register_field{"r8", &user_regs_struct::r8},
    register_field{"r9", &user_regs_struct::r9},
    register_field{"r10", &user_regs_struct::r10},
    register_field{"r11", &user_regs_struct::r11},
    register_field{"r12", &user_regs_struct::r12},
    register_field{"r13", &user_regs_struct::r13},
    register_field{"r14", &user_regs_struct::r14},
    register_field{"r15", &user_regs_struct::r15},
    register_field{"rip", &user_regs_struct::rip},
    register_field{"eflags", &user_regs_struct::eflags},
};

constexpr std::array i386_registers{
    register_field{"eax", &user_regs_struct::rax},
    register_field{"ebx", &user_regs_struct::rbx},
    register_field{"ecx", &user_regs_struct::rcx},
    register_field{"edx", &user_regs_struct::rdx},
    register_field{"esi", &user_regs_struct::rsi},
    register_field{"edi", &user_regs_struct::rdi},
    register_field{"ebp", &user_regs_struct::rbp},
    register_field{"esp", &user_regs_struct::rsp},
    register_field{"eip", &user_regs_struct::rip},
    register_field{"eflags", &user_regs_struct::eflags},
};

// The process's own CPU time so far, user and system, in clock ticks; none once it is gone.
std::optional<long long> cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return std::nullopt;
    }
    // The command's name, in parentheses, may hold blanks: the fields are counted after it.
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream after_name(line.substr(name_end + 1));
    std::vector<std::string> fields; // from the third, the state
    for (std::string field; fields.size() < 13 && after_name >> field;) {
        fields.push_back(field);
    }
    if (fields.size() < 13) {
        return std::nullopt;
    }
    // The fourteenth and fifteenth: user and system time.
    return std::strtoll(fields[11].c_str(), nullptr, 10) +
           std::strtoll(fields[12].c_str(), nullptr, 10);
}

bool is_32_bit_elf(const std::string& program) {
    std::ifstream file(program, std::ios::binary);
    std::array<char, 5> start{};
    file.read(start.data(), start.size());
    return file &&
           std::memcmp(start.data(),
                       "\x7f"
                       "ELF",
                       4) == 0 &&
           start[4] == 1;
}

// An address in the other process, never used as a pointer here.
void* elsewhere(std::uint64_t address) {
    return reinterpret_cast<void*>(address); // NOLINT(performance-no-int-to-ptr)
}

class traced_process final : public inferior {
  public:
    traced_process(pid_t pid, bool is_i386) : pid_(pid), i386_(is_i386) {}
    traced_process(const traced_process&) = delete;
    traced_process& operator=(const traced_process&) = delete;

    // Once its end has been waited for, its number may be another process's: not signalled.
    ~traced_process() override {
        if (ended_) {
            return;
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, __WALL);
    }

    bool read_memory(std::uint64_t address, std::span<std::uint8_t> bytes) override {
        return read_bytes(address, bytes);
    }

    bool read_bytes(std::uint64_t address, std::span<std::uint8_t> bytes) const {
        iovec local{bytes.data(), bytes.size()};
        iovec remote{elsewhere(address), bytes.size()};
        const ssize_t done = process_vm_readv(pid_, &local, 1, &remote, 1, 0);
        if (done == static_cast<ssize_t>(bytes.size())) {
            return true;
        }
        if (done < 0 && (errno == ENOSYS || errno == EPERM)) {
            return peek(address, bytes);
        }
        return false;
    }

    bool write_memory(std::uint64_t address, std::span<const std::uint8_t> bytes) override {
        iovec local{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
        iovec remote{elsewhere(address), bytes.size()};
        const ssize_t done = process_vm_writev(pid_, &local, 1, &remote, 1, 0);
        if (done == static_cast<ssize_t>(bytes.size())) {
            return true;
        }
        if (done < 0 && (errno == ENOSYS || errno == EPERM)) {
            return poke(address, bytes);
        }
        return false;
    }

    bool read_register(std::string_view name, std::uint64_t& value) override {
        user_regs_struct registers{};
        const auto field = field_named(name);
        if (!field || ptrace(PTRACE_GETREGS, pid_, nullptr, &registers) != 0) {
            return false;
        }
        value = registers.*(*field);
        if (i386_) {
            value &= 0xffffffffU;
        }
        return true;
    }

    bool write_register(std::string_view name, std::uint64_t value) override {
        user_regs_struct registers{};
        const auto field = field_named(name);
        if (!field || ptrace(PTRACE_GETREGS, pid_, nullptr, &registers) != 0) {
            return false;
        }
        registers.*(*field) = i386_ ? value & 0xffffffffU : value;
        return ptrace(PTRACE_SETREGS, pid_, nullptr, &registers) == 0;
    }

    stop resume(std::chrono::milliseconds cpu) override {
        const auto started = cpu_ticks(pid_);
        if (!started || !clear_trap_flag() || ptrace(PTRACE_SYSEMU, pid_, nullptr, nullptr) != 0) {
            return {};
        }
        const long long budget = cpu.count() * sysconf(_SC_CLK_TCK) / 1000;
        // The wall clock only bounds a process that the machine leaves no CPU to.
        const auto give_up = std::chrono::steady_clock::now() + 10 * cpu + seconds(10);
        std::chrono::microseconds pause(20);
        for (;;) {
            int status = 0;
            const pid_t waited = waitpid(pid_, &status, WNOHANG | __WALL);
            if (waited == pid_) {
                return stop_of(status);
            }
            if (waited < 0) {
                return {};
            }
            const auto used = cpu_ticks(pid_);
            if (!used || *used - *started >= budget || std::chrono::steady_clock::now() > give_up) {
                kill(pid_, SIGSTOP);
                waitpid(pid_, &status, __WALL);
                stop too_long;
                too_long.kind = stop::kind::ran_too_long;
                return too_long;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min<std::chrono::microseconds>(pause * 2, milliseconds(2));
        }
    }

    stop step() override {
        int status = 0;
        if (!clear_trap_flag() || ptrace(PTRACE_SYSEMU_SINGLESTEP, pid_, nullptr, nullptr) != 0 ||
            waitpid(pid_, &status, __WALL) != pid_) {
            return {};
        }
        return stop_of(status);
    }

    // Its end was waited for elsewhere.
    void ended() {
        ended_ = true;
    }

  private:
    // A trap flag that a routine pushed while it was stepped and popped back stays set after the
    // stepped call; every run starts without it, so that only a step stops after one instruction.
    bool clear_trap_flag() const {
        constexpr unsigned long long trap_flag = 0x100;
        user_regs_struct registers{};
        if (ptrace(PTRACE_GETREGS, pid_, nullptr, &registers) != 0) {
            return false;
        }
        if ((registers.eflags & trap_flag) == 0) {
            return true;
        }
        registers.eflags &= ~trap_flag;
        return ptrace(PTRACE_SETREGS, pid_, nullptr, &registers) == 0;
    }

    std::optional<unsigned long long user_regs_struct::*> field_named(std::string_view name) const {
        const auto* const table = i386_ ? i386_registers.data() : x86_64_registers.data();
        const std::size_t count = i386_ ? i386_registers.size() : x86_64_registers.size();
        for (std::size_t index = 0; index < count; ++index) {
            if (table[index].name == name) {
                return table[index].field;
            }
        }
        return std::nullopt;
    }

    stop stop_of(int status) {
        stop s;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            s.kind = stop::kind::exited;
            ended_ = true;
            s.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return s;
        }
        if (!WIFSTOPPED(status)) {
            return s;
        }
        user_regs_struct registers{};
        if (ptrace(PTRACE_GETREGS, pid_, nullptr, &registers) != 0) {
            return s;
        }
        s.pc = i386_ ? registers.rip & 0xffffffffU : registers.rip;
        if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
            // Stopped at the call's entry, past the two bytes of syscall, sysenter or int $0x80.
            s.kind = stop::kind::system_call;
            s.system_call = static_cast<long>(registers.orig_rax);
            s.pc -= 2;
            // int $0x80 in a 64-bit program takes the numbers of i386, and is named by them.
            std::array<std::uint8_t, 2> instruction{};
            if (!i386_ && read_bytes(s.pc, instruction) && instruction[0] == 0xcd &&
                instruction[1] == 0x80) {
                s.system_call =
                    static_cast<long>(static_cast<std::uint64_t>(s.system_call) | i386_numbering);
            }
            return s;
        }
        s.kind = stop::kind::signal;
        s.signal = WSTOPSIG(status);
        siginfo_t info{};
        if ((s.signal == SIGSEGV || s.signal == SIGBUS) &&
            ptrace(PTRACE_GETSIGINFO, pid_, nullptr, &info) == 0) {
            s.address = reinterpret_cast<std::uintptr_t>(info.si_addr);
        }
        return s;
    }

    // Word by word, where process_vm_readv and process_vm_writev are not allowed.
    bool peek(std::uint64_t address, std::span<std::uint8_t> bytes) const {
        for (std::size_t done = 0; done < bytes.size();) {
            const std::uint64_t word_at = (address + done) & ~std::uint64_t{7};
            errno = 0;
            const long word = ptrace(PTRACE_PEEKDATA, pid_, word_at, nullptr);
            if (errno != 0) {
                return false;
            }
            const std::size_t skip = address + done - word_at;
            const std::size_t take = std::min(sizeof word - skip, bytes.size() - done);
            std::memcpy(bytes.data() + done, reinterpret_cast<const char*>(&word) + skip, take);
            done += take;
        }
        return true;
    }

    bool poke(std::uint64_t address, std::span<const std::uint8_t> bytes) const {
        for (std::size_t done = 0; done < bytes.size();) {
            const std::uint64_t word_at = (address + done) & ~std::uint64_t{7};
            errno = 0;
            long word = ptrace(PTRACE_PEEKDATA, pid_, word_at, nullptr);
            if (errno != 0) {
                return false;
            }
            const std::size_t skip = address + done - word_at;
            const std::size_t take = std::min(sizeof word - skip, bytes.size() - done);
            std::memcpy(reinterpret_cast<char*>(&word) + skip, bytes.data() + done, take);
            if (ptrace(PTRACE_POKEDATA, pid_, word_at, word) != 0) {
                return false;
            }
            done += take;
        }
        return true;
    }

    pid_t pid_;
    bool i386_;
    bool ended_ = false;
};

// Waits, a few seconds at most, for the child to stop or end.
std::optional<int> wait_for(pid_t pid) {
    const auto give_up = std::chrono::steady_clock::now() + seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        int status = 0;
        const pid_t waited = waitpid(pid, &status, WNOHANG | __WALL);
        if (waited == pid) {
            return status;
        }
        if (waited < 0) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return std::nullopt;
}

// What the process wrote before its first stop, up to the first line feed.
std::string first_line_from(int descriptor) {
    std::string text;
    std::array<char, 512> buffer{};
    while (text.size() < 4096 && text.find('\n') == std::string::npos) {
        const ssize_t got = read(descriptor, buffer.data(), buffer.size());
        if (got <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    const auto end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

} // namespace

started_inferior start_traced(const std::string& program) {
    started_inferior started;
    std::array<int, 2> output{};
    if (pipe2(output.data(), O_CLOEXEC) != 0) {
        started.why = std::string("cannot make a pipe: ") + std::strerror(errno);
        return started;
    }
    const pid_t judge = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        started.why = std::string("cannot start a process: ") + std::strerror(errno);
        close(output[0]);
        close(output[1]);
        return started;
    }
    if (pid == 0) {
        // Ended with the judge even before the tracing options that say so are set.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != judge) {
            _exit(127);
        }
        const int nothing = open("/dev/null", O_RDWR);
        dup2(nothing, 0);
        dup2(output[1], 1);
        dup2(nothing, 2);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        // Nothing of the judge's environment reaches it: no library preloaded, no path looked up.
        char* const arguments[] = {const_cast<char*>(program.c_str()), nullptr};
        char* const environment[] = {nullptr};
        execve(program.c_str(), arguments, environment);
        _exit(127);
    }
    close(output[1]);
    auto process = std::make_unique<traced_process>(pid, is_32_bit_elf(program));
    // The stop at its exec, then its own SIGTRAP once its pages are mapped and its line written;
    // any other signal on the way is its own, handed on.
    for (bool at_exec = true;; at_exec = false) {
        const auto status = wait_for(pid);
        if (!status) {
            started.why = program + " did not stop where it should";
            break;
        }
        if (WIFEXITED(*status) || WIFSIGNALED(*status)) {
            process->ended();
            started.why = program + (WIFEXITED(*status) && WEXITSTATUS(*status) == 127
                                         ? " could not be started"
                                         : " ended before its calls could be made");
            break;
        }
        if (WIFSTOPPED(*status) && WSTOPSIG(*status) == SIGTRAP) {
            if (at_exec) {
                ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD);
            } else {
                const int flags = fcntl(output[0], F_GETFL);
                fcntl(output[0], F_SETFL, flags | O_NONBLOCK);
                started.first_line = first_line_from(output[0]);
                started.process = std::move(process);
                break;
            }
        }
        const int passed_on = WSTOPSIG(*status) == SIGTRAP ? 0 : WSTOPSIG(*status);
        if (ptrace(PTRACE_CONT, pid, nullptr, passed_on) != 0) {
            started.why = std::string("cannot run ") + program + ": " + std::strerror(errno);
            break;
        }
    }
    close(output[0]);
    return started;
}
