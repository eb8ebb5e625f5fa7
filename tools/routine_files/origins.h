#pragma once

#include "symbols.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace routine_files {

// What a routine's origin is when none of the user's files defines it.
inline constexpr std::string_view project_version =
    "the project's C++ version (your files do not define it)";

// Where a routine of the link came from: the file of the user's that defines it, as shown to
// them; project_version; or empty where that is not known.
struct Origin {
    std::string routine;
    std::string origin;
};

// One of the user's objects: its path, and its source as shown to the user.
struct UserObject {
    std::string object;
    std::string shown;
};

// The origin of a routine that the link map says DEFINER defines: the last of OBJECTS that it
// names, else project_version.
std::string origin_from_map(std::string_view definer, const std::vector<UserObject>& objects,
                            std::string_view build_dir);

// The origin of a routine from the symbols of the user's objects, where there is no map: the
// last object to define it as a global symbol, else project_version.
std::string origin_from_symbols(std::string_view routine, const std::vector<UserObject>& objects,
                                const std::vector<std::vector<Symbol>>& symbols);

// What a routine's origin says when none of the user's files defines it but one defines a near
// name of it (NOTE, as near_name_note gives it): the name the user meant it by, said on every run.
std::string project_version_beside(std::string_view note);

// The symbol of the user's objects that looks like ROUTINE, which none of them defines, in words
// with its fix: "count_len in count_len.c is not its name: name it count_length"; also a
// file-local ROUTINE, and one with C++ linkage. Empty when none looks like it. ROUTINES are all
// the routines' names, none of which is taken for a near name of another.
std::string near_name_note(std::string_view routine, const std::vector<std::string>& routines,
                           const std::vector<UserObject>& objects,
                           const std::vector<std::vector<Symbol>>& symbols);

// The template of routine_origin() (checker/routine_origins.cpp.in) with each @NAME@ in it
// filled in: ORIGIN_COUNT and ORIGIN_ROWS. Throws std::runtime_error on any other name.
std::string origins_source(std::string_view source_template, const std::vector<Origin>& origins);

// `routine: origin` a line, for the routines whose origin is known, which ./run.sh shows.
std::string origins_text(const std::vector<Origin>& origins);

} // namespace routine_files
