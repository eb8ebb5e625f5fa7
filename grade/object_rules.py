#!/usr/bin/env python3
"""What a submission's objects may hold, read before anything of theirs runs. Its objects are
linked into the program that checks them, so that anything of theirs that runs outside a call
of a routine could write the checker's report itself: code run at the program's start or end
(constructors, destructors, the resolvers of indirect functions), a definition that takes the
place of the program's own (main, or a function of the C library the checker calls), a
reference to the checker's own functions and data. Each is refused with one line, file first,
as a compiler says it. ./check.sh and ./grade.sh both refuse by this module, in the same words:
`object_rules.py BUILD NAMED_FROM FILES [--after-failed-build]` prints the lines for the files
(joined by ';', as check.sh holds them) and ends with status 3 when it refuses them.

The names that count are read from the build: what the checker's own objects define and use,
what the program's start-up files define and use, and what the C library exports, each with the
build's own nm, so that they hold on any target."""

import glob
import json
import mmap
import os
import re
import stat
import struct
import subprocess
import sys
import threading

import grade

# At most this many lines are said of a submission; the rest are counted.
MOST_LINES = 10
# Past this many symbols or sections an object is not read through.
MOST_ENTRIES = 4_000_000

ELF_INIT_ARRAY, ELF_FINI_ARRAY, ELF_PREINIT_ARRAY, ELF_GROUP_FLAG = 14, 15, 16, 0x200
ELF_IFUNC, ELF_LOCAL = 10, 0
ELF_UNDEFINED, ELF_EXTENDED_INDEX = 0, 0xFFFF
COFF_MACHINES = {0x8664, 0x14C, 0xAA64, 0x1C4}

# Sections whose code the start-up or the end of a program runs, by the start of their names.
AT_START = (".init_array", ".preinit_array", ".ctors", ".CRT$XC", ".CRT$XI", ".CRT$XL")
AT_END = (".fini_array", ".dtors", ".CRT$XP", ".CRT$XT")
# Sections the program's loader reads, whatever their contents.
FOR_THE_LOADER = (".interp", ".dynamic")

# The start-up files that a program of the target is linked with.
START_FILES = ["crt1.o", "Scrt1.o", "crti.o", "crtn.o", "crtbegin.o", "crtbeginS.o", "crtend.o",
               "crtendS.o", "crt2.o"]
# The libraries whose exports the program's link may take, and their import libraries on
# Windows.
LIBRARIES = ["libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1", "libmsvcrt.a",
             "libstdc++.a", "libkernel32.a"]


class CannotRead(Exception):
    """An object that is not read through: said on the submission's line."""


class NoNames(Exception):
    """The build's own names could not be read: nothing can be judged by them."""


def shown(name):
    """A name from a student's file as it may be printed: no control characters, and not too
    long to read."""
    if isinstance(name, bytes):
        name = name.decode("utf-8", "backslashreplace")
    text = "".join(c if c.isprintable() and c != "\\" else
                   ("\\\\" if c == "\\" else f"\\x{ord(c):02x}" if ord(c) < 256 else
                    f"\\u{ord(c):04x}") for c in name[:200])
    return text + ("..." if len(name) > 200 else "")


# i386's helper that gives a register the address it returns to, `mov (%esp), REG; ret`, which
# the compiler puts in each object, in a group of which the linker keeps one copy for the whole
# program, its own among them: only this code may stand in for the program's copy.
PC_THUNK = re.compile(rb"\x8b[\x04\x0c\x14\x1c\x2c\x34\x3c]\x24\xc3\Z")


class Symbol:
    def __init__(self, name, defined, bound, indirect, code_in_group=None):
        self.name, self.defined, self.bound = name, defined, bound
        self.indirect, self.code_in_group = indirect, code_in_group


def read_object(path):
    """The sections (name, ELF type or None) and the symbols of an ELF or COFF object."""
    try:
        descriptor = os.open(path, os.O_RDONLY | getattr(os, "O_NOFOLLOW", 0))
    except OSError as problem:
        raise CannotRead(problem.strerror or str(problem)) from None
    try:
        if not stat.S_ISREG(os.fstat(descriptor).st_mode):
            raise CannotRead("not a file")
        if os.fstat(descriptor).st_size == 0:
            raise CannotRead("the file is empty")
        with mmap.mmap(descriptor, 0, access=mmap.ACCESS_READ) as data:
            try:
                if data[:4] == b"\x7fELF":
                    return read_elf(data)
                if len(data) >= 20 and struct.unpack_from("<H", data)[0] in COFF_MACHINES:
                    return read_coff(data)
            except (struct.error, IndexError, OverflowError):
                raise CannotRead("it ends inside one of its own tables") from None
            raise CannotRead("neither an ELF nor a COFF object")
    except (OSError, ValueError, MemoryError) as problem:
        raise CannotRead(str(problem) or type(problem).__name__) from None
    finally:
        os.close(descriptor)


def within(data, offset, size, what):
    if offset < 0 or size < 0 or offset + size > len(data):
        raise CannotRead(f"{what} lies past the end of the file")


def text_at(data, start, end):
    """The NUL-ended name at start, in the table that ends at end."""
    if start >= end:
        return b""
    stop = data.find(b"\0", start, end)
    return data[start:stop if stop >= 0 else end]


def read_elf(data):
    if len(data) < 52 or data[4] not in (1, 2) or data[5] not in (1, 2):
        raise CannotRead("an ELF header that is not one")
    wide, order = data[4] == 2, "<" if data[5] == 1 else ">"
    if struct.unpack_from(order + "H", data, 16)[0] != 1:
        raise CannotRead("not a relocatable object")
    offset = struct.unpack_from(order + ("Q" if wide else "I"), data, 40 if wide else 32)[0]
    entry_size, count, names_index = struct.unpack_from(order + "HHH", data, 58 if wide else 46)
    section_format = order + ("IIQQQQIIQQ" if wide else "IIIIIIIIII")
    if entry_size < struct.calcsize(section_format):
        raise CannotRead("its sections' entries are too small")
    if count == 0 and offset:
        within(data, offset, entry_size, "the first section")
        count = struct.unpack_from(section_format, data, offset)[5]
    if names_index == ELF_EXTENDED_INDEX:
        names_index = struct.unpack_from(section_format, data, offset)[6]
    if count > MOST_ENTRIES:
        raise CannotRead(f"{count} sections are more than this reads")
    within(data, offset, count * entry_size, "the table of sections")
    # (name, type, flags, offset, size, link, entry size) of each section
    sections = []
    for index in range(count):
        name, kind, flags, _, start, size, link, _, _, entry = struct.unpack_from(
            section_format, data, offset + index * entry_size)
        sections.append((name, kind, flags, start, size, link, entry))

    def contents(index, what):
        if not 0 <= index < len(sections):
            raise CannotRead(f"{what} is a section it does not have")
        _, kind, _, start, size, _, _ = sections[index]
        if kind == 8:  # no bits in the file
            return 0, 0
        within(data, start, size, what)
        return start, start + size

    names_start, names_end = (contents(names_index, "the table of section names") if count
                              else (0, 0))
    named = [(text_at(data, names_start + name, names_end), kind)
             for name, kind, *_ in sections]
    symbols = []
    extended = {}
    for index, (_, kind, _, start, size, link, _) in enumerate(sections):
        if kind == 18:  # the symbols' section indices past 0xff00
            begin, end = contents(index, "a table of section indices")
            extended[link] = (begin, end)
    symbol_format = order + ("IBBHQQ" if wide else "IIIBBH")
    step = struct.calcsize(symbol_format)
    for index, (_, kind, _, _, _, link, _) in enumerate(sections):
        if kind != 2:  # the symbol table; a relocatable object has no other
            continue
        begin, end = contents(index, "the table of symbols")
        strings_start, strings_end = contents(link, "the symbols' names")
        if (end - begin) // step > MOST_ENTRIES:
            raise CannotRead(f"{(end - begin) // step} symbols are more than this reads")
        for number, at in enumerate(range(begin + step, end - step + 1, step), start=1):
            fields = struct.unpack_from(symbol_format, data, at)
            if wide:
                name, info, _, section, _, _ = fields
            else:
                name, _, _, info, _, section = fields
            kind_of_symbol, binding = info & 0xF, info >> 4
            if kind_of_symbol in (3, 4):  # sections and files
                continue
            if section == ELF_EXTENDED_INDEX and index in extended:
                where = extended[index][0] + 4 * number
                if where + 4 <= extended[index][1]:
                    section = struct.unpack_from(order + "I", data, where)[0]
            code = None
            if 0 < section < len(sections) and sections[section][2] & ELF_GROUP_FLAG:
                begin_code, end_code = contents(section, "a symbol's section")
                code = data[begin_code:min(end_code, begin_code + 16)]
            symbols.append(Symbol(text_at(data, strings_start + name, strings_end),
                                  section != ELF_UNDEFINED, binding != ELF_LOCAL,
                                  kind_of_symbol == ELF_IFUNC, code))
    return named, symbols


def read_coff(data):
    _, count, _, table, symbol_count, optional, _ = struct.unpack_from("<HHIIIHH", data)
    if count > MOST_ENTRIES or symbol_count > MOST_ENTRIES:
        raise CannotRead("more sections or symbols than this reads")
    within(data, 20 + optional, 40 * count, "the table of sections")
    within(data, table, 18 * symbol_count + 4, "the table of symbols")
    strings = table + 18 * symbol_count
    strings_end = strings + struct.unpack_from("<I", data, strings)[0]
    within(data, strings, strings_end - strings, "the table of names")

    def long_name(raw):
        if raw[:4] == b"\0\0\0\0" and len(raw) == 8:
            return text_at(data, strings + struct.unpack_from("<I", raw, 4)[0], strings_end)
        return raw.rstrip(b"\0")

    sections = []
    for index in range(count):
        at = 20 + optional + 40 * index
        raw = data[at:at + 8]
        name = raw.rstrip(b"\0")
        if name.startswith(b"/") and name[1:].isdigit():
            name = text_at(data, strings + int(name[1:]), strings_end)
        sections.append((name, None))
    symbols, index = [], 0
    while index < symbol_count:
        at = table + 18 * index
        value, section, _, kind, extra = struct.unpack_from("<IhHBB", data, at + 8)
        index += 1 + extra
        if kind not in (2, 105):  # external and weak external
            continue
        if section == -2:  # a debugging symbol
            continue
        defined = section != 0 or value != 0 or kind == 105
        symbols.append(Symbol(long_name(data[at:at + 8]), defined, True, False))
    return sections, symbols


def named(text, starts):
    return any(text == start or text.startswith(start + ".") or
               (start.startswith(".CRT$") and text.startswith(start)) for start in starts)


def section_reason(name, kind):
    text = name.decode("utf-8", "backslashreplace")
    if kind in (ELF_INIT_ARRAY, ELF_PREINIT_ARRAY) or named(text, AT_START) or text == ".init":
        return (f"has code run at the program's start (section {shown(name)}), before the "
                "checker: a routine runs only when it is called")
    if kind == ELF_FINI_ARRAY or named(text, AT_END) or text == ".fini":
        return (f"has code run at the program's end (section {shown(name)}), after the "
                "checker: a routine runs only when it is called")
    if text in FOR_THE_LOADER:
        return f"has a section for the program's loader ({shown(name)}): leave it out"
    return None


class Names:
    """The names that a submission may neither define nor, some of them, refer to: each set
    with the words that say whose they are."""

    def __init__(self, routines, own_strong, own_weak, own_uses, start_defines, start_uses,
                 library_defines, library_uses):
        self.routines = set(routines)
        self.own_strong, self.own_weak, self.own_uses = own_strong, own_weak, own_uses
        self.taken = [(own_strong | own_weak, "the program's own code defines"),
                      (own_uses, "the program's own code uses"),
                      (start_defines, "the program's start-up code defines"),
                      (start_uses, "the program's start-up code uses"),
                      (library_defines, "the C library defines"),
                      (library_uses, "the C library uses")]
        self.library = library_defines

    def to_json(self):
        return {"routines": sorted(self.routines),
                "sets": [sorted(names) for names, _ in self.taken[2:]],
                "own": [sorted(self.own_strong), sorted(self.own_weak), sorted(self.own_uses)]}

    @classmethod
    def from_json(cls, value):
        return cls(value["routines"], *(set(names) for names in value["own"]),
                   *(set(names) for names in value["sets"]))


def symbol_reasons(symbol, names):
    name = symbol.name.decode("utf-8", "surrogateescape")
    if symbol.indirect:
        return [f"has an indirect function {shown(symbol.name)}, whose resolver runs at the "
                "program's start: define it as a plain function"]
    if not symbol.bound or name in names.routines:
        return []
    if symbol.defined:
        # Any other copy of a function the program has, even in a group of which the linker
        # keeps one copy, may be the one kept.
        if (name.startswith("__x86.get_pc_thunk.") and symbol.code_in_group is not None
                and PC_THUNK.match(symbol.code_in_group)):
            return []
        for taken, whose in names.taken:
            if name in taken:
                return [f"defines {shown(symbol.name)}, which {whose}: make it local or "
                        "rename it"]
        return []
    if (name in names.own_strong and name not in names.library
            and not name.startswith("__x86.get_pc_thunk")):
        return [f"refers to {shown(symbol.name)}, the checker's own: a routine reaches only "
                "its own files and the C library"]
    return []


def reasons_for(path, names):
    """Why the object at path is refused, a line's words each, in the order found."""
    sections, symbols = read_object(path)
    found = []
    for name, kind in sections:
        reason = section_reason(name, kind)
        if reason and reason not in found:
            found.append(reason)
    for symbol in symbols:
        for reason in symbol_reasons(symbol, names):
            if reason not in found:
                found.append(reason)
    return found


def refusals(names, files_and_objects):
    """The lines that refuse a submission's files, given with their objects: none when every
    file may be run."""
    lines = []
    for source, obj in files_and_objects:
        try:
            reasons = reasons_for(obj, names)
        except CannotRead as problem:
            object_name = os.path.splitext(os.path.basename(source))[0] + ".o"
            reasons = [f"could not read {shown(object_name)}: {problem}"]
        lines += [f"{shown(source)}: error: {reason}" for reason in reasons]
    if len(lines) > MOST_LINES:
        lines = lines[:MOST_LINES] + [f"... and {len(lines) - MOST_LINES} more reasons"]
    return lines


def refusals_in(build, root, sources, objects, built, linked):
    """For ./grade.sh: the lines that refuse a submission's files, its objects in the build's
    order. None are read unless every file was compiled; after a link that failed, a missing
    object is no reason, and said nothing of."""
    if not built or (not linked and not all(os.path.exists(obj) for obj in objects)):
        return []
    return refusals(names_for(build, root), list(zip(sources, objects)))


# The build's names, read once for each build folder that this process judges by.
known, knowing = {}, threading.Lock()


def names_for(build, root):
    """The names of the build in the folder build: kept in it, and read again when one of the
    files they come from has changed."""
    with knowing:
        if build not in known:
            known[build] = read_or_make_names(build, root)
        return known[build]


def cache_value(build, name):
    try:
        with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


def build_compiler(build):
    """The build's C++ compiler: a cross toolchain file sets it without caching it, so it is read
    from what CMake found of it where the cache has none."""
    compiler = cache_value(build, "CMAKE_CXX_COMPILER")
    if compiler:
        return compiler
    for found in glob.glob(os.path.join(build, "CMakeFiles", "*", "CMakeCXXCompiler.cmake")):
        with open(found, encoding="utf-8", errors="replace") as facts:
            match = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', facts.read(), re.M)
        if match:
            return match.group(1)
    return "c++"


def own_objects(build):
    """The checker's own objects and archives in the build."""
    own = sorted(glob.glob(os.path.join(build, "grade", "libgrading_kit.a")))
    if own:
        return own + sorted(glob.glob(os.path.join(build, "checker", "libfault_decoders.a")))
    for library in ("checker", "fault_decoders", "check_routines"):
        folder = os.path.join(build, "checker", "CMakeFiles", library + ".dir")
        own += sorted(glob.glob(os.path.join(folder, "**", "*.o"), recursive=True) +
                      glob.glob(os.path.join(folder, "**", "*.obj"), recursive=True))
    return own


def target_files(compiler):
    """The target's start-up files and libraries, as its compiler finds them."""
    def found(name):
        try:
            path = subprocess.run([compiler, f"-print-file-name={name}"], capture_output=True,
                                  text=True, timeout=60).stdout.strip()
        except (OSError, subprocess.TimeoutExpired):
            return None
        return os.path.realpath(path) if os.path.isabs(path) and os.path.isfile(path) else None

    return (sorted({path for path in map(found, START_FILES) if path}),
            sorted({path for path in map(found, LIBRARIES) if path}))


def target_names(nm, start, libraries):
    """What the start-up files define and use, and what the libraries export and use."""
    start_defines, start_uses = set(), set()
    for name, kind in nm_symbols(nm, start):
        (start_uses if kind in "Uwv" else start_defines).add(name)
    library_defines, library_uses = set(), set()
    for path in libraries:
        dynamic = [] if path.endswith(".a") else ["-D"]
        for name, kind in nm_symbols(nm, [path], dynamic):
            if kind != "A":
                (library_uses if kind in "Uwv" else library_defines).add(name)
    return start_defines, start_uses, library_defines, library_uses


def own_names(nm, own):
    """What the checker's own objects define, strongly and weakly, and use."""
    strong, weak, uses = set(), set(), set()
    for name, kind in nm_symbols(nm, own):
        (uses if kind in "Uwv" else weak if kind in "WVu" else strong).add(name)
    return strong, weak, uses


def read_or_make_names(build, root):
    own = own_objects(build)
    if not own:
        raise NoNames(f"the checker's own objects are not in {build}")
    start, libraries = target_files(build_compiler(build))
    stamp = []
    for path in own + start + libraries:
        status = os.stat(path)
        stamp.append([path, status.st_mtime_ns, status.st_size])
    routines = grade.routine_names(root)
    kept = os.path.join(build, "object-rules-names.json")
    try:
        with open(kept, encoding="utf-8") as names:
            value = json.load(names)
        if value.get("stamp") == stamp and value.get("names", {}).get("routines") == sorted(
                routines):
            return Names.from_json(value["names"])
    except (OSError, ValueError, KeyError, TypeError):
        pass
    nm = cache_value(build, "CMAKE_NM") or "nm"
    names = Names(routines, *own_names(nm, own), *target_names(nm, start, libraries))
    try:
        with open(kept + ".new", "w", encoding="utf-8") as out:
            json.dump({"stamp": stamp, "names": names.to_json()}, out)
        os.replace(kept + ".new", kept)
    except OSError:
        pass
    return names


def nm_symbols(nm, paths, options=()):
    """(name, nm's letter) of each global symbol, defined or not, in the files; a symbol's
    version left off its name."""
    if not paths:
        return []
    try:
        result = subprocess.run([nm, "-P", *options, *paths], capture_output=True, text=True,
                                errors="replace", timeout=300)
    except (OSError, subprocess.TimeoutExpired) as problem:
        raise NoNames(f"{nm} could not read the build's objects: {problem}") from None
    if result.returncode != 0 and not result.stdout:
        raise NoNames(f"{nm} could not read the build's objects: "
                      + (result.stderr.strip().splitlines() or ["no output"])[0])
    found = []
    for line in result.stdout.splitlines():
        fields = line.split()
        if len(fields) < 2 or len(fields[1]) != 1:
            continue
        kind = fields[1]
        if kind.isupper() or kind in "uvwi":
            found.append((fields[0].split("@")[0], kind))
    return found


def check_objects(build, root, named_from, files, after_failed_build):
    """For ./check.sh: the lines that refuse the user's files in the build, their objects found
    where CMake puts them; after a build that failed, none unless every object is newer than
    its file."""
    folder = os.path.join(build, "routines", "CMakeFiles", "routines_chosen.dir")
    objects = [os.path.join(place, name) for place, _, names in os.walk(folder)
               for name in names if name.endswith((".o", ".obj"))]
    pairs = []
    for path in files:
        matching = [obj for obj in objects
                    if plain(path).endswith("/" + plain(object_stem(obj, folder)))]
        if not matching and len(files) == 1 and len(objects) == 1:
            matching = objects
        if not matching:
            if after_failed_build:
                return []
            raise NoNames(f"the object of {path} is not in {folder}")
        obj = max(matching, key=lambda candidate: len(object_stem(candidate, folder)))
        if after_failed_build and os.stat(obj).st_mtime < os.stat(path).st_mtime:
            return []
        relative = os.path.relpath(path, named_from)
        pairs.append((path if relative.startswith(".." + os.sep) else relative, obj))
    try:
        names = names_for(build, root)
    except NoNames:
        # A build that stopped before the checker's own objects were made: its failure says it.
        if after_failed_build:
            return []
        raise
    return refusals(names, pairs)


def object_stem(obj, folder):
    """The source's path as CMake writes it under the object library's folder: "__" for each
    step up, the object's ending left off."""
    stem = os.path.splitext(os.path.relpath(obj, folder))[0]
    while stem.startswith("__" + os.sep):
        stem = stem[3:]
    return stem


def plain(path):
    """A path with each character that CMake may write otherwise in an object's name as _."""
    return re.sub(r"[^A-Za-z0-9/.]", "_", path.replace(os.sep, "/"))


def main():
    arguments = [word for word in sys.argv[1:] if word != "--after-failed-build"]
    if len(arguments) != 3:
        sys.stderr.write("usage: object_rules.py BUILD NAMED_FROM FILES [--after-failed-build]\n")
        return 2
    build, named_from, files = arguments
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    try:
        lines = check_objects(build, root, named_from, files.split(";"),
                              "--after-failed-build" in sys.argv[1:])
    except NoNames as problem:
        print(f"cannot read the objects' names: {problem}")
        return 2
    for line in lines:
        print(line)
    return 3 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
