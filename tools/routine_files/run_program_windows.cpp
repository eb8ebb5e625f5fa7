/*
 * Starts a program from one quoted command line, with its output and error streams on two pipes,
 * and returns what it wrote and its exit code. A second thread drains the error pipe while the
 * caller's thread drains the other, and the process is waited for only after both have ended. The
 * parent must close its writing ends before reading, since a pipe ends only when no writer is
 * left.
 */
#include "run_program.h"

#include <stdexcept>
#include <thread>
#include <windows.h>

namespace routine_files {
namespace {

std::wstring wide(const std::string& text) {
    // MultiByteToWideChar fails on a length of zero, so empty text is answered here. For other
    // text the first call measures and the second converts.
    if (text.empty()) {
        return {};
    }
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), converted.data(),
                        size);
    return converted;
}

// An argument as the C runtime of the program started splits its command line back into it:
// quoted where it holds a space, a tab or a quote, with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument needs its quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        // Backslashes are held back, because how many to write depends on the character after
        // them.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, one backslash becomes three: two stand for itself and the third escapes
        // the quote. Before another character the count is unchanged.
        result.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        result += c;
    }
    result.append(2 * backslashes, L'\\');
    return result + L"\"";
}

// A pipe whose writing end the program inherits.
struct Pipe {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    Pipe() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        // Both ends are created inheritable, then the reading end is withdrawn, as it belongs to
        // the parent alone.
        if (!CreatePipe(&read_end, &write_end, &inherited, 0) ||
            !SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0)) {
            throw std::runtime_error("cannot make a pipe");
        }
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe() {
        close_write_end();
        CloseHandle(read_end);
    }
    void close_write_end() {
        if (write_end != nullptr) {
            CloseHandle(write_end);
            write_end = nullptr;
        }
    }
    std::string read_all() const {
        std::string text;
        char buffer[4096];
        DWORD count = 0;
        // Once the last writer has closed, ReadFile fails, which is how the loop normally ends.
        while (ReadFile(read_end, buffer, sizeof buffer, &count, nullptr) && count > 0) {
            text.append(buffer, count);
        }
        return text;
    }
};

} // namespace

ProgramOutput run_program(const std::vector<std::string>& arguments) {
    std::wstring command_line;
    for (const auto& argument : arguments) {
        command_line += (command_line.empty() ? L"" : L" ") + quoted(wide(argument));
    }
    Pipe out;
    Pipe err;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.write_end;
    startup.hStdError = err.write_end;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. With no
    // application name given, it takes the program from the first argument and searches for it.
    // Handles must be inherited for the pipes to reach it.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        throw std::runtime_error("cannot run " + arguments[0]);
    }
    out.close_write_end();
    err.close_write_end();

    // Both read at once, so that neither pipe fills while the other is waited on.
    ProgramOutput output;
    // Each thread writes to its own member of output, and the join comes before the result is
    // returned.
    std::thread err_reader([&] { output.err = err.read_all(); });
    output.out = out.read_all();
    err_reader.join();
    // Before the process has ended, GetExitCodeProcess would report it as still active instead of
    // giving its status.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    output.status = static_cast<int>(status);
    return output;
}

} // namespace routine_files
