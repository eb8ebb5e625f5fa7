/*
 * Splits the words after a command into name and value pairs, kept in the order given, and answers
 * each query by scanning them. The constructor checks every word, so an unknown option throws
 * before any value is used.
 */
#include "arguments.h"

#include <algorithm>
#include <stdexcept>

namespace routine_files {

Arguments::Arguments(const std::vector<std::string>& words,
                     const std::vector<std::string_view>& known) {
    for (const auto& word : words) {
        // The first `=` ends the name, so `--source=a=b` gives `source` and `a=b`.
        const auto equals = word.find('=');
        if (!word.starts_with("--") || equals == std::string::npos) {
            throw std::runtime_error("`" + word + "` is not --name=value");
        }
        auto name = word.substr(2, equals - 2);
        if (std::find(known.begin(), known.end(), name) == known.end()) {
            throw std::runtime_error("--" + name + " is not an option of this command");
        }
        options_.emplace_back(std::move(name), word.substr(equals + 1));
    }
}

std::string Arguments::value(std::string_view name) const {
    const auto all = values(name);
    // `--nm=` reads the same as no --nm at all, which is why required() refuses both.
    return all.empty() ? "" : all.back();
}

std::vector<std::string> Arguments::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [option, value] : options_) {
        if (option == name) {
            found.push_back(value);
        }
    }
    return found;
}

std::string Arguments::required(std::string_view name) const {
    auto found = value(name);
    if (found.empty()) {
        throw std::runtime_error("--" + std::string(name) + "= is needed");
    }
    return found;
}

} // namespace routine_files
