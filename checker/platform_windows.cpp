#include "child_lines.h"
#include "platform.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>
#include <windows.h>

namespace {

bool in_child = false;

// The child being run, for cannot_check(); null when none.
HANDLE running_child = nullptr;

HANDLE line_output() {
    return GetStdHandle(in_child ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

void write_all(HANDLE output, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD written = 0;
        if (WriteFile(output, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
                FALSE ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

[[noreturn]] void fail(const char* call) {
    char reason[96];
    const int length = std::snprintf(reason, sizeof reason, "%s: error %lu", call, GetLastError());
    cannot_check(
        {reason, std::min(static_cast<std::size_t>(std::max(length, 0)), sizeof reason - 1)});
}

[[noreturn]] void out_of_memory() {
    cannot_check("out of memory");
}

// From the start, so that no allocation of the checker's ends in an exception it cannot even
// make, which would end it with an abort.
const std::new_handler replaced_new_handler = std::set_new_handler(out_of_memory);

bool is_fault(DWORD code) {
    return (code & 0xF0000000) == 0xC0000000 || code == EXCEPTION_BREAKPOINT ||
           code == EXCEPTION_SINGLE_STEP || code == EXCEPTION_DATATYPE_MISALIGNMENT ||
           code == EXCEPTION_GUARD_PAGE;
}

// A fault ends the process at once, before any search for a handler: that search walks the
// stack, which an assembly routine without unwind information, or the trampoline around it,
// leaves unreadable. First it tells the parent, in one line, the exception, the instruction and,
// for a memory fault, the address and the access ("-" where there is none).
LONG WINAPI report_fault(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    const DWORD code = record.ExceptionCode;
    if (!is_fault(code)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    crash_line seen;
    seen.code = code;
    seen.instruction = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    if ((code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) &&
        record.NumberParameters >= 2) {
        seen.address = record.ExceptionInformation[1];
        const ULONG_PTR kind = record.ExceptionInformation[0];
        seen.access = kind == 0 ? 'r' : kind == 1 ? 'w' : '?';
    }
    write_all(GetStdHandle(STD_OUTPUT_HANDLE), crash_line_writer(seen).line());
    TerminateProcess(GetCurrentProcess(), code);
    return EXCEPTION_CONTINUE_SEARCH;
}

struct exception_name {
    DWORD code;
    // cppcheck-suppress unusedStructMember ; read where the table is searched
    std::string_view words;
};

constexpr std::array exception_names{
    exception_name{0xC0000005, "access violation"},
    exception_name{0xC0000006, "in-page error"},
    exception_name{0xC000001D, "illegal instruction"},
    exception_name{0xC0000096, "privileged instruction"},
    exception_name{0xC0000094, "integer division by zero"},
    exception_name{0xC0000095, "integer overflow"},
    exception_name{0xC00000FD, "stack overflow"},
    exception_name{0xC000008C, "array bounds exceeded"},
    exception_name{0xC000008E, "floating-point division by zero"},
    exception_name{0xC0000090, "floating-point invalid operation"},
    exception_name{0xC0000409, "stack buffer overrun"},
    exception_name{0xC000013A, "interrupted by Ctrl+C"},
    exception_name{0x80000001, "guard page violation"},
    exception_name{0x80000002, "datatype misalignment"},
    exception_name{0x80000003, "breakpoint"},
    exception_name{0x80000004, "single step"},
};

// "access violation (0xc0000005)"
std::string exception_words(DWORD code) {
    char number[16];
    static_cast<void>(
        std::snprintf(number, sizeof number, "0x%08lx", static_cast<unsigned long>(code)));
    const auto* const found =
        std::find_if(exception_names.begin(), exception_names.end(),
                     [&](const exception_name& known) { return known.code == code; });
    if (found == exception_names.end()) {
        return "exception " + std::string(number);
    }
    return std::string(found->words) + " (" + number + ")";
}

// The code of a crash line, named.
std::string exception_words_of(std::uintptr_t code) {
    return exception_words(static_cast<DWORD>(code));
}

std::wstring this_program() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            fail("GetModuleFileNameW");
        }
        if (length < path.size()) {
            return {path.data(), length};
        }
        path.resize(path.size() * 2);
    }
}

// The child's CPU time may not run past this: a backstop where nothing else ends it.
constexpr LONGLONG cpu_seconds = 60;

// The job every child runs in: closed when the checker ends, however it ends, it ends them too.
// Where the job cannot be made (an old system's job that allows none inside it), the children
// run without it.
HANDLE children_job() {
    static const HANDLE job = [] {
        const HANDLE made = CreateJobObjectW(nullptr, nullptr);
        if (made == nullptr) {
            return made;
        }
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_PROCESS_TIME;
        limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
            cpu_seconds * 10'000'000; // in units of 100 ns
        static_cast<void>(SetInformationJobObject(made, JobObjectExtendedLimitInformation, &limits,
                                                  sizeof limits));
        return made;
    }();
    return job;
}

// How long the parent waits at most before it looks at the clock again: time the checker
// spends suspended is counted as no more than one such step.
constexpr auto step = std::chrono::milliseconds(100);

} // namespace

std::size_t page_size() {
    static const std::size_t size = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

char* map_fenced_pages(std::size_t count) {
    const std::size_t bytes = (count + 2) * page_size();
    void* mapping = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (mapping == nullptr) {
        fail("VirtualAlloc");
    }
    char* first = static_cast<char*>(mapping) + page_size();
    set_access(first, count * page_size(), page_access::read_write);
    return first;
}

void set_access(char* first_page, std::size_t bytes, page_access access) {
    const DWORD protection = access == page_access::none   ? PAGE_NOACCESS
                             : access == page_access::read ? PAGE_READONLY
                                                           : PAGE_READWRITE;
    DWORD before = 0;
    if (VirtualProtect(first_page, bytes, protection, &before) == FALSE) {
        fail("VirtualProtect");
    }
}

std::optional<std::uintptr_t> function_start(std::uintptr_t instruction) {
#if defined(_M_X64) || defined(__x86_64__)
    DWORD64 image = 0;
    if (const RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(instruction, &image, nullptr)) {
        return static_cast<std::uintptr_t>(image + function->BeginAddress);
    }
#else
    static_cast<void>(instruction);
#endif
    return std::nullopt;
}

bool readable(const void* start, std::size_t size) {
    // Each region the bytes touch must be committed, and neither inaccessible nor a guard page.
    const auto* at = static_cast<const char*>(start);
    const char* const end = at + size;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(at, &region, sizeof region) == 0 || region.State != MEM_COMMIT ||
            (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)) != 0 || region.Protect == 0) {
            return false;
        }
        at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}

void cannot_check(std::string_view what) {
    if (in_child) {
        write_all(line_output(), cannot_line_writer(what).line());
    } else {
        if (running_child != nullptr) {
            TerminateProcess(running_child, 1);
            WaitForSingleObject(running_child, INFINITE);
        }
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        write_all(error, "check_routines: cannot check: ");
        write_all(error, what);
        write_all(error, "\n");
        static_cast<void>(std::fflush(stdout));
    }
    ExitProcess(2);
}

void send_line(std::string_view line) {
    write_all(line_output(), line);
    write_all(line_output(), "\n");
}

void prepare_child_process(bool in_foreground) {
    if (in_foreground) {
        return;
    }
    in_child = true;
    // Ctrl+C and Ctrl+Break end the checker, and with it its job and so this child: they are
    // not the routine's doing, and no line should blame it for them.
    SetConsoleCtrlHandler(nullptr, TRUE);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    AddVectoredExceptionHandler(1, report_fault);
}

child_outcome run_in_child(std::string_view argument, void (* /*check*/)(std::string_view),
                           std::chrono::milliseconds quiet_limit) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE from_child = nullptr;
    HANDLE to_parent = nullptr;
    if (CreatePipe(&from_child, &to_parent, &inheritable, 0) == FALSE ||
        SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0) == FALSE) {
        fail("CreatePipe");
    }

    // The request is one argument, its blanks inside quotes; it holds no quote of its own.
    std::wstring command = L"\"" + this_program() + L"\" --check \"";
    command.append(argument.begin(), argument.end());
    command += L'"';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = to_parent;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    static_cast<void>(std::fflush(nullptr));
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                       nullptr, &startup, &child) == FALSE) {
        fail("CreateProcessW");
    }
    running_child = child.hProcess;
    if (const HANDLE job = children_job(); job != nullptr) {
        static_cast<void>(AssignProcessToJobObject(job, child.hProcess));
    }
    ResumeThread(child.hThread);
    CloseHandle(child.hThread);
    CloseHandle(to_parent); // so that reading ends once the child is gone

    child_outcome outcome;
    std::string pending;
    auto quiet = std::chrono::milliseconds(0);
    bool child_ended = false;
    for (;;) {
        DWORD available = 0;
        if (PeekNamedPipe(from_child, nullptr, 0, nullptr, &available, nullptr) == FALSE) {
            break; // the child and every copy of its end are gone
        }
        if (available > 0) {
            char buffer[4096];
            DWORD got = 0;
            if (ReadFile(from_child, buffer, sizeof buffer, &got, nullptr) == FALSE || got == 0) {
                break;
            }
            pending.append(buffer, got);
            for (auto end = pending.find('\n'); end != std::string::npos;
                 end = pending.find('\n')) {
                take_line(std::string_view(pending).substr(0, end), outcome, exception_words_of);
                pending.erase(0, end + 1);
                quiet = std::chrono::milliseconds(0);
            }
            continue;
        }
        if (child_ended) {
            break; // ended, and all it wrote has been read
        }
        if (quiet >= quiet_limit) {
            TerminateProcess(child.hProcess, 1);
            outcome.ending = child_outcome::ending::timed_out;
            break;
        }
        const auto before = std::chrono::steady_clock::now();
        child_ended = WaitForSingleObject(child.hProcess, 2) == WAIT_OBJECT_0;
        quiet += std::min(step, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - before));
    }
    CloseHandle(from_child);

    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    running_child = nullptr;
    if (outcome.ending == child_outcome::ending::timed_out) {
        return outcome;
    }
    // A process ended by an exception has the exception's code for its exit code.
    if ((code & 0xF0000000) == 0xC0000000) {
        outcome.ending = child_outcome::ending::killed;
        outcome.how = exception_words(code);
    }
    outcome.status = static_cast<int>(code);
    return outcome;
}

// Neither is done on Windows: see docs/checker.md.
void stop_system_calls(bool /*stopped*/) {}

std::optional<stack_below> stepped_calls() {
    return std::nullopt;
}

stepped_call run_stepped(void (*call)(void* context), void* context) {
    call(context);
    return {};
}
