#include "platform.h"

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <windows.h>

namespace {

[[noreturn]] void fail(const char* what) {
    static_cast<void>(std::fprintf(stderr, "%s failed: error %lu\n", what, GetLastError()));
    std::exit(2);
}

// A fault (an exception of error severity) ends the process with its code at once, before any
// search for a handler: that search walks the stack, which an assembly routine without unwind
// information, or the trampoline around it, leaves unreadable.
LONG WINAPI end_on_fault(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if ((code & 0xF0000000) == 0xC0000000) {
        TerminateProcess(GetCurrentProcess(), code);
    }
    return EXCEPTION_CONTINUE_SEARCH;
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

std::string describe_exit_code(DWORD code) {
    char text[48];
    if (code >= 0xC0000000) {
        static_cast<void>(std::snprintf(text, sizeof text, "exception 0x%08lx",
                                        static_cast<unsigned long>(code)));
    } else {
        static_cast<void>(
            std::snprintf(text, sizeof text, "exit status %lu", static_cast<unsigned long>(code)));
    }
    return text;
}

} // namespace

std::size_t page_size() {
    static const std::size_t size = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return size;
}

char* map_pages_before_guard(std::size_t count) {
    const std::size_t bytes = (count + 1) * page_size();
    void* mapping = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (mapping == nullptr) {
        fail("VirtualAlloc");
    }
    char* first = static_cast<char*>(mapping);
    DWORD before = 0;
    if (VirtualProtect(first + count * page_size(), page_size(), PAGE_NOACCESS, &before) == FALSE) {
        fail("VirtualProtect");
    }
    return first;
}

void set_read_only(char* first_page, std::size_t bytes, bool read_only) {
    DWORD before = 0;
    if (VirtualProtect(first_page, bytes, read_only ? PAGE_READONLY : PAGE_READWRITE, &before) ==
        FALSE) {
        fail("VirtualProtect");
    }
}

void send_line(std::string_view line) {
    std::string whole(line);
    whole += '\n';
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::size_t sent = 0;
    while (sent < whole.size()) {
        DWORD written = 0;
        if (WriteFile(output, whole.data() + sent, static_cast<DWORD>(whole.size() - sent),
                      &written, nullptr) == FALSE) {
            ExitProcess(2);
        }
        sent += written;
    }
}

void prepare_child_process() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    AddVectoredExceptionHandler(1, end_on_fault);
}

child_outcome run_in_child(std::string_view routine, void (* /*check*/)(std::string_view),
                           std::chrono::milliseconds quiet_limit) {
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE from_child = nullptr;
    HANDLE to_parent = nullptr;
    if (CreatePipe(&from_child, &to_parent, &inheritable, 0) == FALSE ||
        SetHandleInformation(from_child, HANDLE_FLAG_INHERIT, 0) == FALSE) {
        fail("CreatePipe");
    }

    std::wstring command = L"\"" + this_program() + L"\" --check ";
    command.append(routine.begin(), routine.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = to_parent;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    static_cast<void>(std::fflush(nullptr));
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &child) == FALSE) {
        fail("CreateProcessW");
    }
    CloseHandle(child.hThread);
    CloseHandle(to_parent); // so that reading ends once the child is gone

    child_outcome outcome;
    std::string pending;
    auto deadline = std::chrono::steady_clock::now() + quiet_limit;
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
            if (take_last_line(pending, outcome.last_line)) {
                deadline = std::chrono::steady_clock::now() + quiet_limit;
            }
            continue;
        }
        if (child_ended) {
            break; // ended, and all it wrote has been read
        }
        child_ended = WaitForSingleObject(child.hProcess, 2) == WAIT_OBJECT_0;
        if (!child_ended && std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(child.hProcess, 1);
            WaitForSingleObject(child.hProcess, INFINITE);
            outcome.timed_out = true;
            break;
        }
    }
    CloseHandle(from_child);

    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    outcome.exited_normally = code == 0;
    outcome.ending = describe_exit_code(code);
    return outcome;
}
