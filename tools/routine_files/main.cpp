// routine_files: what the user's routine files give the program, found out from their objects
// and from a link on them, for the build (cmake/routine_origins.cmake). It runs on the machine
// that builds, with the target's nm and readelf.
//
//   routine_files check --nm=NM [--readelf=READELF] [--symbol-prefix=_] --stamp=FILE
//                       --source=FILE... --object=FILE...
//     Says on standard error what is wrong with the files (messages.h); touches the stamp when
//     they can be used, else removes it and fails. Without nm (MSVC) there is nothing to look in.
//   routine_files origins [--map=MAP --build-dir=DIR] [--nm=NM] [--symbol-prefix=_]
//                         --named-from=DIR --template=FILE --source-out=FILE --text-out=FILE
//                         --source=FILE... --object=FILE...
//     Writes where each routine of the link came from: the routine_origin() that check_routines
//     prints on each line, and `routine: origin` a line, which ./run.sh shows. From the map's
//     cross-reference table, which lists the file defining each symbol first; without one, a
//     routine is the user's when one of the user's objects defines it as a global symbol.
//   routine_files no-origins --template=FILE --source-out=FILE
//     The routine_origin() that names no origin, for a build on the project's own routines.
#include "arguments.h"
#include "link_map.h"
#include "messages.h"
#include "object_files.h"
#include "origins.h"
#include "routine_list.h"
#include "run_program.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

using namespace routine_files;

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
}

// A source left as it was keeps its time, so that what includes it is not compiled again.
void write_if_changed(const std::string& path, const std::string& text) {
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::ostringstream old_text;
        old_text << old.rdbuf();
        if (old_text.str() == text) {
            return;
        }
    }
    write_file(path, text);
}

void touch(const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::app).close();
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
}

// A path as a program's operand, never taken for an option.
std::string operand(const std::string& path) {
    return path.starts_with("-") ? "./" + path : path;
}

std::string without_last_newline(std::string text) {
    if (text.ends_with('\n')) {
        text.pop_back();
    }
    return text;
}

std::vector<Symbol> symbols_of(const std::string& nm, const std::string& object,
                               const std::string& prefix) {
    const auto listing = run_program({nm, "-P", operand(object)});
    if (listing.status != 0) {
        throw std::runtime_error(nm + " could not read " + object + ": " +
                                 without_last_newline(listing.err));
    }
    return defined_symbols(listing.out, prefix);
}

// Each source's object, by the path the link names it with.
std::vector<std::string> objects_of_sources(const std::vector<std::string>& sources,
                                            const std::vector<std::string>& objects) {
    std::vector<std::string> found;
    for (const auto& source : sources) {
        auto object = object_of_source(source, objects);
        if (object.empty()) {
            std::string all;
            for (const auto& each : objects) {
                all += (all.empty() ? "" : ";") + each;
            }
            throw std::runtime_error(std::string("no object among ")
                                         .append(all)
                                         .append(" is compiled from ")
                                         .append(source));
        }
        found.push_back(std::move(object));
    }
    return found;
}

int check(const Arguments& arguments) {
    const auto stamp = arguments.required("stamp");
    const auto nm = arguments.value("nm");
    if (nm.empty()) {
        touch(stamp);
        return 0;
    }
    const auto sources = arguments.values("source");
    const auto objects = objects_of_sources(sources, arguments.values("object"));
    std::vector<UserFile> files;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        files.push_back({sources[index], read_file(sources[index]),
                         symbols_of(nm, objects[index], arguments.value("symbol-prefix"))});
    }
    TypeTables type_tables;
    if (const auto readelf = arguments.value("readelf"); !readelf.empty()) {
        type_tables = [readelf, &objects](std::size_t index) {
            const auto table = run_program({readelf, "-sW", operand(objects[index])});
            if (table.status != 0) {
                throw std::runtime_error(readelf + " could not read " + objects[index]);
            }
            return table.out;
        };
    }

    const auto verdict = check_files(files, project_routines(), type_tables);
    for (const auto& line : verdict.lines) {
        std::cerr << line << '\n';
    }
    if (verdict.stops) {
        std::filesystem::remove(stamp);
        std::cerr << "your routine files cannot be used as they are; "
                     "the lines above say why and what to change\n";
        return 1;
    }
    touch(stamp);
    return 0;
}

int origins(const Arguments& arguments) {
    const auto sources = arguments.values("source");
    const auto objects = objects_of_sources(sources, arguments.values("object"));
    const auto named_from = arguments.value("named-from");
    std::vector<UserObject> user_objects;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        user_objects.push_back({objects[index], shown_name(sources[index], named_from)});
    }
    const auto prefix = arguments.value("symbol-prefix");
    const auto map_path = arguments.value("map");
    const auto nm = arguments.value("nm");

    const auto routines = project_routines();
    std::vector<std::vector<Symbol>> symbols;
    if (!nm.empty()) {
        symbols.reserve(objects.size());
        for (const auto& object : objects) {
            symbols.push_back(symbols_of(nm, object, prefix));
        }
    }
    std::vector<Origin> found;
    found.reserve(routines.size());
    if (!map_path.empty()) {
        const auto map = read_file(map_path);
        const auto table = cross_reference_table(map);
        if (!table) {
            throw std::runtime_error(map_path + " has no cross-reference table");
        }
        for (const auto& routine : routines) {
            const auto definer = definer_of(*table, prefix + routine);
            if (!definer) {
                throw std::runtime_error(std::string(map_path)
                                             .append(" does not say which file defines ")
                                             .append(routine));
            }
            found.push_back({routine, origin_from_map(*definer, user_objects,
                                                      arguments.required("build-dir"))});
        }
    } else if (nm.empty()) {
        // Neither a map nor nm (MSVC): the origin is not known, and none is named.
        for (const auto& routine : routines) {
            found.push_back({routine, ""});
        }
    } else {
        for (const auto& routine : routines) {
            found.push_back({routine, origin_from_symbols(routine, user_objects, symbols)});
        }
    }
    // The build warned once of a near name of a routine the files leave out; each run says it.
    for (auto& [routine, origin] : found) {
        if (origin == project_version) {
            if (const auto note = near_name_note(routine, routines, user_objects, symbols);
                !note.empty()) {
                origin = project_version_beside(note);
            }
        }
    }
    write_if_changed(arguments.required("source-out"),
                     origins_source(read_file(arguments.required("template")), found));
    write_file(arguments.required("text-out"), origins_text(found));
    return 0;
}

int no_origins(const Arguments& arguments) {
    std::vector<Origin> none;
    for (const auto& routine : project_routines()) {
        none.push_back({routine, ""});
    }
    write_if_changed(arguments.required("source-out"),
                     origins_source(read_file(arguments.required("template")), none));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + std::min(argc, 2), argv + argc);
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "check") {
            return check(
                Arguments(words, {"nm", "readelf", "symbol-prefix", "stamp", "source", "object"}));
        }
        if (command == "origins") {
            return origins(
                Arguments(words, {"map", "build-dir", "nm", "symbol-prefix", "named-from",
                                  "template", "source-out", "text-out", "source", "object"}));
        }
        if (command == "no-origins") {
            return no_origins(Arguments(words, {"template", "source-out"}));
        }
        std::cerr << "usage: routine_files check|origins|no-origins --name=value...\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "routine_files " << command << ": " << error.what() << '\n';
        return 1;
    }
}
