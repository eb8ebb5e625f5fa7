#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace routine_files {

// The object compiled from a source, among OBJECTS: the build names an object after its
// source's path, so the object whose path, less its extension, ends in the most of the source's
// path components is its own, a space or a colon in them spelt `_` there. Empty when none ends
// in even its file name.
std::string object_of_source(std::string_view source, const std::vector<std::string>& objects);

// A file as the user named it: from the folder they named it in (NAMED_FROM), else by its name
// alone.
std::string shown_name(std::string_view source, std::string_view named_from);

// Whether the linker's name for an object (DEFINER, as the link map writes it) is OBJECT: its
// whole path or the one from BUILD_DIR, with either slash.
bool names_object(std::string_view definer, std::string_view object, std::string_view build_dir);

// A path with forward slashes and without `.`, `..` or doubled separators.
std::string normal_path(std::string_view path);

} // namespace routine_files
