/*
 * Matches sources, objects and the linker's names for objects by the text of their paths, without
 * looking at the disk. Paths are first brought to forward slashes, and mostly to normal form, so
 * that the comparisons can go by whole components or by a common ending.
 */
#include "object_files.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

namespace routine_files {
namespace {

std::string forward_slashes(std::string_view path) {
    std::string forward(path);
    std::replace(forward.begin(), forward.end(), '\\', '/');
    return forward;
}

// The parts are views into PATH, so its text must outlive them. An empty path gives one empty
// part.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto slash = path.find('/');
        parts.push_back(path.substr(0, slash));
        if (slash == std::string_view::npos) {
            return parts;
        }
        path.remove_prefix(slash + 1);
    }
}

// A path as CMake spells it in an object's name, which holds no space or colon.
std::string as_in_object_name(std::string path) {
    std::replace(path.begin(), path.end(), ' ', '_');
    std::replace(path.begin(), path.end(), ':', '_');
    return path;
}

std::string without_object_extension(std::string path) {
    // Only one extension comes off: copy.c.o becomes copy.c, which still matches the source's file
    // name.
    for (const std::string_view extension : {".o", ".obj"}) {
        if (path.ends_with(extension)) {
            path.resize(path.size() - extension.size());
            break;
        }
    }
    return path;
}

} // namespace

std::string normal_path(std::string_view path) {
    return std::filesystem::path(forward_slashes(path)).lexically_normal().generic_string();
}

std::string object_of_source(std::string_view source, const std::vector<std::string>& objects) {
    const auto source_path = as_in_object_name(forward_slashes(source));
    const auto source_parts = components(source_path);
    std::string best;
    std::size_t best_score = 0;
    for (const auto& object : objects) {
        const auto stripped = as_in_object_name(without_object_extension(normal_path(object)));
        const auto object_parts = components(stripped);
        std::size_t score = 0;
        // Counts equal components from the end: src/copy.c against build/app.dir/src/copy.c scores
        // 2.
        while (score < source_parts.size() && score < object_parts.size() &&
               source_parts[source_parts.size() - 1 - score] ==
                   object_parts[object_parts.size() - 1 - score]) {
            ++score;
        }
        // On a tie the earlier object stays, and a score of 0 never replaces the empty result.
        if (score > best_score) {
            best = normal_path(object);
            best_score = score;
        }
    }
    return best;
}

std::string shown_name(std::string_view source, std::string_view named_from) {
    const std::filesystem::path path = normal_path(source);
    if (!named_from.empty()) {
        auto folder = std::filesystem::path(normal_path(named_from));
        // A folder written with a slash at its end has an empty last component, which would match
        // nothing in the path below.
        if (!folder.has_filename()) {
            folder = folder.parent_path();
        }
        // Comparing components rather than characters keeps src from counting as the folder of
        // src2/copy.c.
        const auto [in_folder, in_path] =
            std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
        if (in_folder == folder.end()) {
            return path.lexically_relative(folder).generic_string();
        }
    }
    return path.filename().generic_string();
}

bool names_object(std::string_view definer, std::string_view object, std::string_view build_dir) {
    const auto named = forward_slashes(definer);
    const auto whole = normal_path(object);
    const auto from_build =
        std::filesystem::path(whole).lexically_relative(normal_path(build_dir)).generic_string();
    return std::ranges::any_of(std::initializer_list<std::string>{whole, from_build},
                               [&](const std::string& candidate) {
                                   // lexically_relative gives an empty path when it can't relate
                                   // the two, and every text ends with an empty one, so that
                                   // candidate must not count.
                                   return !candidate.empty() && named.ends_with(candidate);
                               });
}

} // namespace routine_files
