/*
 * Judges source files by the symbols of their objects and words the findings as compiler-style
 * diagnostics. check_files first records which file defines each routine, then uses that record to
 * report symbols that merely resemble a routine, files that define none and, given type tables,
 * routines not typed as functions. Symbols alone decide what is defined; a source's text serves
 * only to find the line to point at.
 */
#include "messages.h"

#include "near_names.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace routine_files {
namespace {

// A `.` is not among them: line_of_name refuses it before a name but accepts it after one.
bool is_word_byte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
}

bool holds(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += text.empty() ? "" : ", ";
        text += name;
    }
    return text;
}

// `file:line:` where the name is found in the file, else `file:`.
std::string where(const UserFile& file, std::string_view name) {
    const auto line = line_of_name(file.text, name);
    return file.source + ":" + (line ? std::to_string(*line) + ":" : "");
}

// What the symbol NAME of a file that does not define ROUTINE says of it, if it looks like it.
std::string lookalike_message(const UserFile& file, const std::string& name,
                              const std::string& routine, const std::string& severity,
                              const std::string& instead) {
    const auto encoded = mangled_names(name);
    const auto in_place = " so the project's C++ " + routine + " " + instead + ": ";
    // check_files skips the names this file defines globally, so a symbol spelt exactly like the
    // routine can only be a local one here.
    if (name == routine) {
        return where(file, routine) + " " + severity + ": " + routine + " is local to this file," +
               in_place + make_global_fix(file.source, routine);
    }
    // Tested before the near names, because here the name is right and only the linkage has to
    // change.
    if (holds(encoded, routine)) {
        return where(file, routine) + " " + severity + ": " + routine + " has C++ linkage here (" +
               name + ")," + in_place + "declare it `extern \"C\"`";
    }
    // The symbol as it stands, unless a name encoded in it resembles the routine; of several such
    // names the last is taken.
    auto spelt = name;
    for (const auto& candidate : encoded) {
        if (looks_like(candidate, routine)) {
            spelt = candidate;
        }
    }
    // The empty text tells check_files that this symbol has nothing to do with this routine.
    if (!looks_like(spelt, routine)) {
        return "";
    }
    auto message = where(file, spelt) + " " + severity + ": " + spelt +
                   " is not the name of a routine," + in_place + "name it " + routine;
    // The name came out of a C++ encoding, so renaming alone would still leave the routine with
    // C++ linkage.
    if (spelt != name) {
        message += " and declare it `extern \"C\"`";
    }
    return message;
}

} // namespace

std::optional<std::size_t> line_of_name(std::string_view text, std::string_view name) {
    // An empty name would match without moving `at` forward, and the loop below might not end.
    if (name.empty()) {
        return std::nullopt;
    }
    // What must follow the name, past spaces and tabs: a label's colon, a function's parenthesis,
    // or anything but more of a word.
    for (const char follower : {':', '(', '\0'}) {
        for (auto at = text.find(name); at != std::string_view::npos;
             at = text.find(name, at + name.size())) {
            const auto after = at + name.size();
            if (at > 0 && (is_word_byte(text[at - 1]) || text[at - 1] == '.')) {
                continue;
            }
            if (after < text.size() && is_word_byte(text[after])) {
                continue;
            }
            const auto next = text.find_first_not_of(" \t", after);
            // `\0` marks the last pass, which accepts any follower, the end of the text included.
            if (follower == '\0' || (next != std::string_view::npos && text[next] == follower)) {
                return 1 +
                       static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
            }
        }
    }
    return std::nullopt;
}

std::string make_global_fix(std::string_view source, std::string_view routine) {
    const auto extension = std::filesystem::path(source).extension().string();
    if (extension == ".S" || extension == ".s") {
        return "make it global with `.globl " + std::string(routine) + "`";
    }
    if (extension == ".asm") {
        return "make it global with `global " + std::string(routine) + "`";
    }
    // Any other extension is taken for C or C++, where `static` is what makes a function local.
    return "define it without `static`";
}

// type_tables(index) must describe the object of files[index]. An empty type_tables leaves out the
// check of types.
Verdict check_files(const std::vector<UserFile>& files, const std::vector<std::string>& routines,
                    const TypeTables& type_tables) {
    Verdict verdict;

    // Pass one: which routines each file defines, and which some file defines. Two files that
    // define one routine would stop the link with the linker's own words.
    std::vector<std::vector<std::string>> defines(files.size());
    std::map<std::string, std::string, std::less<>> defined_in;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const auto& file = files[index];
        for (const auto& symbol : file.symbols) {
            if (!is_global(symbol) || !holds(routines, symbol.name)) {
                continue;
            }
            if (const auto other = defined_in.find(symbol.name); other != defined_in.end()) {
                verdict.lines.push_back(where(file, symbol.name) + " error: " + symbol.name +
                                        " is defined here and in " + other->second +
                                        ": keep one of them");
                verdict.stops = true;
            }
            // Recorded for a second definer too, so that pass two does not also say that the file
            // defines nothing.
            defines[index].push_back(symbol.name);
            // The latest definer replaces the one before: if a, b and c define one routine, the
            // message for c names b.
            defined_in[symbol.name] = file.source;
        }
    }

    // Pass two: the lookalikes and the types.
    for (std::size_t index = 0; index < files.size(); ++index) {
        const auto& file = files[index];
        const bool defines_none = defines[index].empty();
        // A file that gives no routine at all cannot be used, so its lookalikes are errors; beside
        // a real routine they are only warnings.
        const std::string severity = defines_none ? "error" : "warning";
        const std::string instead =
            defines_none ? "would be used in its place" : "is used in its place";
        bool found = false;
        std::vector<std::string> globals;
        for (const auto& symbol : file.symbols) {
            if (is_global(symbol)) {
                globals.push_back(symbol.name);
            }
            // A routine's own name may resemble another routine's, so a name the file rightly
            // defines is not compared.
            if (holds(defines[index], symbol.name)) {
                continue;
            }
            for (const auto& routine : routines) {
                // A lookalike of a routine that another file defines is some helper of the user's.
                if (!defines_none && defined_in.contains(routine)) {
                    // A file that defines none gets past this test, since its lookalikes explain
                    // why it gives nothing.
                    continue;
                }
                auto message = lookalike_message(file, symbol.name, routine, severity, instead);
                if (!message.empty()) {
                    found = true;
                    verdict.lines.push_back(std::move(message));
                }
            }
        }
        if (defines_none) {
            verdict.stops = true;
            // Lookalike lines already say what to change, so the general message is kept for files
            // without one.
            if (!found) {
                const auto defined = globals.empty() ? std::string("it defines no global symbol")
                                                     : "it defines " + joined(globals);
                verdict.lines.push_back(
                    file.source + ": error: defines none of " + joined(routines) +
                    " as a global C symbol (" + defined +
                    "), and the checks would run on the project's C++ versions: give each "
                    "routine it holds one of those names and make it global (`.globl` in GNU "
                    "assembly, `global` in NASM, `extern \"C\"` in C++)");
            }
        }

        // On 32-bit ARM a call from Thumb code enters a routine in ARM state unless the routine's
        // symbol is typed as a function: a routine in either instruction set then crashes.
        if (type_tables && !defines_none) {
            // Asked for only when the file defines a routine, as the call may run a program:
            // main.cpp runs readelf in it.
            const auto table = type_tables(index);
            for (const auto& routine : defines[index]) {
                const auto type = elf_symbol_type(table, routine);
                // A routine whose type is not found passes. One listed as NOTYPE, as an assembly
                // label is without `.type`, is reported and stops the build.
                if (type && *type != "FUNC") {
                    auto message = where(file, routine);
                    message.append(" error: ").append(routine);
                    message.append(" is not typed as a function (").append(*type);
                    message.append("), so a call from Thumb code enters it in the wrong "
                                   "instruction set and it crashes: add `.type ");
                    message.append(routine).append(", %function`");
                    verdict.lines.push_back(std::move(message));
                    verdict.stops = true;
                }
            }
        }
    }
    return verdict;
}

} // namespace routine_files
