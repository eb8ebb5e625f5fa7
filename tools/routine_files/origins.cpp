/*
 * Finds where each routine came from, by the link map or by the objects' symbols, and writes the
 * answers as C++ source or as plain text. Both origin lookups start from project_version and
 * replace it when one of the user's objects matches. near_name_note serves the routines left
 * without a match and explains which symbol was probably meant. The lookups by symbols pair
 * objects[index] with symbols[index], so both lists must be in the same order.
 */
#include "origins.h"

#include "messages.h"
#include "near_names.h"
#include "object_files.h"

#include <algorithm>
#include <stdexcept>

namespace routine_files {
namespace {

// The bytes of a C++ string literal that holds TEXT.
std::string quoted(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        // A backslash or a quote in a path would otherwise start an escape or end the literal: a\b
        // is written a\\b.
        if (c == '\\' || c == '"') {
            literal += '\\';
        }
        literal += c;
    }
    return literal + '"';
}

} // namespace

std::string origin_from_map(std::string_view definer, const std::vector<UserObject>& objects,
                            std::string_view build_dir) {
    std::string origin(project_version);
    for (const auto& object : objects) {
        if (names_object(definer, object.object, build_dir)) {
            // The loop goes on after a match, so that a later object overrides an earlier one.
            origin = object.shown;
        }
    }
    return origin;
}

std::string origin_from_symbols(std::string_view routine, const std::vector<UserObject>& objects,
                                const std::vector<std::vector<Symbol>>& symbols) {
    std::string origin(project_version);
    // Stops at the shorter list, so an object without a symbol list is passed over.
    for (std::size_t index = 0; index < objects.size() && index < symbols.size(); ++index) {
        for (const auto& symbol : symbols[index]) {
            if (symbol.name == routine && is_global(symbol)) {
                origin = objects[index].shown;
            }
        }
    }
    return origin;
}

std::string project_version_beside(std::string_view note) {
    return "the project's C++ version: your files do not define it; " + std::string(note);
}

std::string near_name_note(std::string_view routine, const std::vector<std::string>& routines,
                           const std::vector<UserObject>& objects,
                           const std::vector<std::vector<Symbol>>& symbols) {
    const std::string name(routine);
    for (std::size_t index = 0; index < objects.size() && index < symbols.size(); ++index) {
        const std::string in = " in " + objects[index].shown;
        for (const auto& symbol : symbols[index]) {
            // Only the name is tested here. Calling the symbol local holds because the caller asks
            // only about a routine that no object defines globally.
            if (symbol.name == routine) {
                return name + in +
                       " is local to its file: " + make_global_fix(objects[index].shown, routine);
            }
            const auto encoded = mangled_names(symbol.name);
            // An exact name inside a mangled symbol needs only its linkage changed, so this comes
            // before the looser comparison: _Z4copyPcPKc holds copy.
            if (std::find(encoded.begin(), encoded.end(), routine) != encoded.end()) {
                return name + in + " has C++ linkage (" + symbol.name +
                       "): declare it `extern \"C\"`";
            }
            // Another routine's own name may lie within two letters of this one, and must not be
            // reported as a misspelling of it.
            if (std::find(routines.begin(), routines.end(), symbol.name) != routines.end()) {
                continue;
            }
            // A mangled symbol is compared by the names inside it, since its length digits and
            // type letters would distort the comparison.
            for (const auto& spelt : encoded.empty() ? std::vector{symbol.name} : encoded) {
                if (looks_like(spelt, routine)) {
                    std::string note = spelt;
                    note += in;
                    note += " is not its name: name it ";
                    note += name;
                    // The two differ only when the name came out of a mangled symbol, which needs
                    // its linkage changed as well as its name.
                    if (spelt != symbol.name) {
                        note += " and declare it `extern \"C\"`";
                    }
                    return note;
                }
            }
        }
    }
    return "";
}

std::string origins_source(std::string_view source_template, const std::vector<Origin>& origins) {
    std::string rows;
    for (const auto& [routine, origin] : origins) {
        // The newline goes before each row but the first, so the last row ends without one.
        rows += rows.empty() ? "" : "\n";
        rows += "        {" + quoted(routine) + ", " + quoted(origin) + "},";
    }
    const std::map<std::string, std::string, std::less<>> values{
        {"ORIGIN_COUNT", std::to_string(origins.size())}, {"ORIGIN_ROWS", rows}};

    std::string source;
    auto rest = source_template;
    for (auto at = rest.find('@'); at != std::string_view::npos; at = rest.find('@')) {
        const auto end = rest.find('@', at + 1);
        // A single @ with no partner is ordinary text, and is copied with the rest at the end.
        if (end == std::string_view::npos) {
            break;
        }
        const auto value = values.find(rest.substr(at + 1, end - at - 1));
        if (value == values.end()) {
            throw std::runtime_error("the template names @" +
                                     std::string(rest.substr(at + 1, end - at - 1)) +
                                     "@, which is not ORIGIN_COUNT or ORIGIN_ROWS");
        }
        source += rest.substr(0, at);
        // The value goes straight to the output and is not searched again, so an @ in a file's
        // name is kept as it is.
        source += value->second;
        rest.remove_prefix(end + 1);
    }
    return source + std::string(rest);
}

std::string origins_text(const std::vector<Origin>& origins) {
    std::string text;
    for (const auto& [routine, origin] : origins) {
        if (!origin.empty()) {
            text.append(routine).append(": ").append(origin).append("\n");
        }
    }
    return text;
}

} // namespace routine_files
