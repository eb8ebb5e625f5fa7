#!/usr/bin/env python3
"""Grades a class: each submission's files are compiled and linked against the grading kit
(check_routines without the routines, built once), checked in a sandbox of its own, and the
verdicts shown as a table and written as reports. Run by ./grade.sh, which builds the kit and
passes what this needs of the target; `grade.py --help` lists the options."""

import argparse
import concurrent.futures
import errno
import fcntl
import json
import math
import os
import re
import resource
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

import object_rules
import reports
import sandbox
import source_hints

SOURCE_KINDS = {".c": "c", ".cpp": "cpp", ".cc": "cpp", ".cxx": "cpp", ".S": "S", ".s": "S",
                ".asm": "asm"}
# Symbols that an object refers to without calling anything: the linker's own.
LINKER_SYMBOLS = {"_GLOBAL_OFFSET_TABLE_", "_gp_disp", "__gnu_local_gp", "_DYNAMIC",
                  "__ImageBase", "__dso_handle"}


def routine_names(root):
    """The routines, from the one list of them, in its order."""
    with open(os.path.join(root, "routines", "routine_list.def"), encoding="utf-8") as rows:
        return [m.group(1) for m in (re.match(r"ROUTINE\(\s*(\w+)", row) for row in rows) if m]


class Kit:
    """The commands that compile each kind of file and link a program, as the kit's build made
    them for its probe files; a submission's files and objects take the probes' places."""

    def __init__(self, folder):
        self.folder = folder
        with open(os.path.join(folder, "compile_commands.json"), encoding="utf-8") as commands:
            entries = json.load(commands)
        self.compile = {}
        for entry in entries:
            stem, extension = os.path.splitext(entry["file"])
            if os.path.basename(stem) == "probe" and os.sep + "probe" + os.sep in entry["file"]:
                self.compile[SOURCE_KINDS[extension]] = (shlex.split(entry["command"]),
                                                          entry["file"], entry["directory"])
        link = subprocess.run(["ninja", "-C", folder, "-t", "commands", "grade_probe"],
                              capture_output=True, text=True, check=True).stdout.splitlines()[-1]
        link = re.sub(r"^:\s*&&\s*|\s*&&\s*:\s*$", "", link)
        self.link = shlex.split(link)
        # The judge and the witness host's link, where the kit has them (Linux).
        self.judge = os.path.join(folder, "host-judge", "judge")
        self.witness_link = None
        if os.path.exists(self.judge):
            witness = subprocess.run(["ninja", "-C", folder, "-t", "commands", "witness_probe"],
                                     capture_output=True, text=True, check=True)
            self.witness_link = shlex.split(re.sub(r"^:\s*&&\s*|\s*&&\s*:\s*$", "",
                                                   witness.stdout.splitlines()[-1]))
        self.objdump = self.cache_value("CMAKE_OBJDUMP") or "objdump"

    def visible(self, runner):
        """The files that a submission's build and check read of the kit and the project: the
        libraries the link takes, the headers that the compile commands' include folders hold
        (not the sources beside them), and the runner's script; never a folder of the kit's,
        where the other submissions' work lies."""
        links = self.link_command([], "")
        if self.witness_link:
            links += self.link_command([], "", self.witness_link) + [self.judge]
        files = {word for word in links if os.path.isabs(word)
                 and word.startswith(self.folder + os.sep) and os.path.isfile(word)}
        for words, _, directory in self.compile.values():
            for index, word in enumerate(words):
                taken = words[index + 1] if index + 1 < len(words) else ""
                if word in ("-I", "-isystem", "-iquote", "-idirafter"):
                    folder = taken
                elif word.startswith("-I") or word.startswith("-iquote"):
                    folder = word[2:] if word.startswith("-I") else word[7:]
                elif word == "-include":
                    files.add(os.path.join(directory, taken))
                    continue
                else:
                    continue
                files |= headers_in(os.path.join(directory, folder))
        files |= {word for word in runner if os.path.isabs(word) and os.path.isfile(word)}
        return sorted(files)

    def cache_value(self, name):
        with open(os.path.join(self.folder, "CMakeCache.txt"), encoding="utf-8") as cache:
            for line in cache:
                if line.startswith(name + ":"):
                    return line.split("=", 1)[1].strip()
        return None

    def compile_command(self, kind, source, output):
        words, probe, _ = self.compile[kind]
        command, skip = [], 0
        for index, word in enumerate(words):
            if skip:
                skip -= 1
                continue
            if word in ("-MT", "-MF", "-MQ"):
                skip = 1
            elif word in ("-MD", "-MMD"):
                pass
            elif word == "-o":
                command += ["-o", output]
                skip = 1
            elif word == probe:
                command.append(source)
            else:
                command.append(word)
        return command

    def link_command(self, objects, output, link=None):
        command, placed, skip = [], False, 0
        for word in link or self.link:
            if skip:
                skip -= 1
                continue
            if word == "-o":
                command += ["-o", output]
                skip = 1
            elif "grade_probe_objects.dir" in word:
                if not placed:
                    command += objects
                    placed = True
            elif not os.path.isabs(word) and os.path.exists(os.path.join(self.folder, word)):
                command.append(os.path.join(self.folder, word))
            else:
                command.append(word)
        return command


HEADER_ENDINGS = (".h", ".hh", ".hpp", ".hxx", ".inc", ".def", ".mac")


def headers_in(folder):
    """The headers below an include folder outside the system's (which the sandbox shows)."""
    folder = os.path.abspath(folder)
    if folder == "/usr" or folder.startswith("/usr/"):
        return set()
    return {os.path.join(place, name) for place, _, names in os.walk(folder)
            for name in names if name.endswith(HEADER_ENDINGS)}


# What of a submission is looked at: files larger than this are refused unread (by the size
# the file system gives, so that a sparse file is never read through), and past this many files
# and folders the rest is not looked at.
MAX_FILE_BYTES = 1 << 20
MAX_ENTRIES = 200


class CannotGrade(Exception):
    """This machine or this command cannot grade at all: said in one line, status 2."""


def student_name(path):
    """The student's name: a folder's, or a single file's without its ending."""
    name = os.path.basename(os.path.abspath(path))
    return name if os.path.isdir(path) else os.path.splitext(name)[0]


def entries_below(folder):
    """Every file below a submission's folder, by its path from there, and what is ignored
    without being opened, with why: dotfiles, Mac archives' folders, links, and whatever lies
    past the first MAX_ENTRIES."""
    found, ignored, todo = [], {}, [""]
    while todo:
        relative = todo.pop(0)
        try:
            with os.scandir(os.path.join(folder, relative)) as listing:
                names = sorted(listing, key=lambda entry: entry.name)
        except OSError as problem:
            ignored[relative or "."] = "could not be read: " + (problem.strerror or str(problem))
            continue
        for entry in names:
            name = os.path.join(relative, entry.name)
            if len(found) + len(ignored) >= MAX_ENTRIES:
                ignored[name] = f"past the first {MAX_ENTRIES} files, not looked at"
                return found, ignored
            if entry.name == "__MACOSX":
                ignored[name] = "a Mac archive's folder"
            elif entry.name.startswith("."):
                ignored[name] = "a dotfile"
            elif entry.is_symlink():
                ignored[name] = "a symbolic link"
            elif entry.is_dir(follow_symlinks=False):
                todo.append(name)
            else:
                found.append(name)
    return found, ignored


def not_regular(mode):
    """Why a file of this mode is not copied; None for a regular file."""
    if stat.S_ISREG(mode):
        return None
    if stat.S_ISLNK(mode):
        return "a symbolic link"
    if stat.S_ISFIFO(mode):
        return "a FIFO"
    if stat.S_ISCHR(mode) or stat.S_ISBLK(mode):
        return "a device"
    return "a socket" if stat.S_ISSOCK(mode) else "not a regular file"


def copy_regular(source, copy):
    """Copies a regular file of at most MAX_FILE_BYTES; else says why not. The file is opened
    without following a link and without waiting for a FIFO's writer, and what is opened is
    looked at again, so that nothing but the file as it was looked at is read."""
    try:
        why = not_regular(os.lstat(source).st_mode)
        if why:
            return why
        descriptor = os.open(source, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as problem:
        if problem.errno == errno.ELOOP:
            return "a symbolic link"
        return "could not be read: " + (problem.strerror or str(problem))
    with os.fdopen(descriptor, "rb") as opened:
        status = os.fstat(descriptor)
        why = not_regular(status.st_mode)
        if why:
            return why
        if status.st_size > MAX_FILE_BYTES:
            return f"over {MAX_FILE_BYTES >> 20} MiB"
        try:
            data = opened.read(MAX_FILE_BYTES + 1)
        except OSError as problem:
            return "could not be read: " + (problem.strerror or str(problem))
    if len(data) > MAX_FILE_BYTES:
        return f"over {MAX_FILE_BYTES >> 20} MiB"
    os.makedirs(os.path.dirname(copy), exist_ok=True)
    with open(copy, "xb") as out:
        out.write(data)
    return None


def copy_name(relative):
    """Where a file is copied to, from the copies' folder: each part of its path as a name that
    no other maps to and that any command takes as it is."""
    return os.path.join(*(reports.file_name(part) for part in relative.split(os.sep)))


def collect(path, copies):
    """Copies a submission's routine files into copies: a folder's files (below it too), or a
    single file. Gives back the files copied, by their paths from the submission's folder, and
    those ignored, with why."""
    if os.path.isdir(path):
        folder = path
        found, ignored = entries_below(folder)
    else:
        folder, name = os.path.split(os.path.abspath(path))
        found, ignored = [name], {}
    files = []
    for relative in found:
        if os.path.splitext(relative)[1] not in SOURCE_KINDS:
            ignored[relative] = "not a routine file"
            continue
        try:
            why = copy_regular(os.path.join(folder, relative),
                               os.path.join(copies, copy_name(relative)))
        except OSError as problem:
            if problem.errno != errno.ENAMETOOLONG:
                raise
            why = "a name too long to copy"
        if why:
            ignored[relative] = why
        else:
            files.append(relative)
    return files, dict(sorted(ignored.items()))


def first_error(output, work):
    """The line of a compiler's or linker's output that says what stopped it, with the
    submission's own paths shown from its folder."""
    lines = [line.replace(work + os.sep, "") for line in output.splitlines() if line.strip()]
    for line in lines:
        if re.search(r"\b(error|Error)\b", line) and "collect2" not in line:
            return line
    return lines[0] if lines else "(no message)"


def hint_for(failed, sources, copies, shown_as, target):
    """The word for the file that did not build, where it is another assembler's syntax or
    another processor's code, as check.sh says it; None where none is recognised."""
    if not failed.isdigit():
        return None
    source = sources[int(failed)]
    try:
        with open(os.path.join(copies, source), encoding="utf-8", errors="replace") as text:
            return source_hints.hint(shown_as.get(source, source), target, text.read(1 << 20))
    except OSError:
        return None


def symbol_graph(objdump, objects):
    """For each symbol an object defines, the symbols that its code refers to, and the symbols
    that no object defines: from the objects' symbol tables and relocations, a label without a
    size taken to reach the next one in its section."""
    defined, present, references = {}, set(), {}
    for obj in objects:
        table = objdump("-t", obj)
        sections = {}
        for line in table.splitlines():
            m = re.match(r"^([0-9a-fA-F]+)\s+(.{7})\s+(\S+)\s+([0-9a-fA-F]+)\s+(\S+)$", line)
            if not m or m.group(3) in ("*UND*", "*ABS*") or m.group(5) == m.group(3):
                continue
            flags, section = m.group(2), m.group(3)
            if "d" in flags or "f" in flags:  # debugging and file symbols
                continue
            value, size, name = int(m.group(1), 16), int(m.group(4), 16), m.group(5)
            sections.setdefault(section, []).append((value, size, name))
            present.add((obj, name))
            if "g" in flags or "w" in flags or "u" in flags:
                defined[name] = obj
        relocations = objdump("-r", obj)
        section = None
        for line in relocations.splitlines():
            header = re.match(r"^RELOCATION RECORDS FOR \[(.+)\]:", line)
            if header:
                section = header.group(1)
                continue
            m = re.match(r"^([0-9a-fA-F]+)\s+\S+\s+(\S+)", line)
            if not m or section is None:
                continue
            target = re.sub(r"([+-]0x[0-9a-fA-F]+)$", "", m.group(2))
            owner = owner_of(sections.get(section, []), int(m.group(1), 16))
            if owner is not None and target != owner:
                references.setdefault((obj, owner), set()).add(target)
    return defined, present, references


def owner_of(symbols, offset):
    ordered = sorted(symbols)
    for index, (value, size, name) in enumerate(ordered):
        end = value + size if size else (ordered[index + 1][0] if index + 1 < len(ordered)
                                         else float("inf"))
        if value <= offset < end or (size == 0 and value <= offset and end == value):
            return name
    return None


# The instructions that ask the system for something, on any of the targets.
SYSTEM_CALL = re.compile(r"^(syscall|sysenter|svc|swi|ecall|int\s+\$?0x80|trap\s+#0)\b")


def reach(objdump, objects, routines):
    """For each routine the objects define, the symbols of the objects that its code reaches
    (its own first) and the symbols outside them that it refers to."""
    defined, local_names, references = symbol_graph(objdump, objects)
    reached_by = {}
    for routine in routines:
        if routine not in defined:
            continue
        seen, outside, todo = [], set(), [(defined[routine], routine)]
        while todo:
            obj, name = todo.pop()
            if (obj, name) in seen:
                continue
            seen.append((obj, name))
            for target in references.get((obj, name), ()):
                if target in defined:
                    todo.append((defined[target], target))
                elif (obj, target) in local_names or target.startswith("."):
                    todo.append((obj, target))
                elif (target not in LINKER_SYMBOLS and not target.startswith("__x86.get_pc_thunk")
                      and not target.startswith("*")):
                    outside.add(target)
        reached_by[routine] = (seen, sorted(outside))
    return reached_by


def system_calls(objdump, objects):
    """Where the objects' code holds a system-call instruction: for each (object, symbol), the
    first such instruction and its offset in the symbol."""
    found = {}
    for obj in objects:
        symbol = None
        for line in objdump("-d", "--no-show-raw-insn", obj).splitlines():
            header = re.match(r"^[0-9a-fA-F]+ <(.+)>:$", line)
            if header:
                symbol, start = header.group(1), None
                continue
            m = re.match(r"^\s*([0-9a-fA-F]+):\s+(.*\S)\s*$", line)
            if not m or symbol is None:
                continue
            address = int(m.group(1), 16)
            start = address if start is None else start
            instruction = re.sub(r"\s+", " ", m.group(2).split(";")[0].split("//")[0].strip())
            if SYSTEM_CALL.match(instruction) and (obj, symbol) not in found:
                found[(obj, symbol)] = (instruction, address - start)
    return found


def system_call_in(routine, reached, asks_system):
    """The first system-call instruction in the code that the routine reaches, with the symbol
    it lies in and its offset there; None when there is none."""
    for place in reached.get(routine, ([], []))[0]:
        if place in asks_system:
            instruction, offset = asks_system[place]
            return instruction, place[1], offset
    return None


def system_call_words(instruction, symbol, offset):
    """What a routine whose code holds a system call is told, by ./check.sh and ./grade.sh."""
    return (f"makes a system call ({instruction} at {symbol}+{offset:#x}); "
            "a routine asks the system for nothing")


def defining_files(objdump, objects, sources, routines):
    """The file of the submission that defines each routine it defines."""
    found = {}
    for obj, source in zip(objects, sources):
        for line in objdump("-t", obj).splitlines():
            fields = line.split()
            if fields and fields[-1] in routines and "*UND*" not in line and " g " in line:
                found.setdefault(fields[-1], source)
    return found


def verdicts_from(output, routines):
    """check_routines' report (--json): for each routine it judged, its verdict and the command
    that runs its failing call again."""
    try:
        report = json.loads(output)
    except ValueError:
        return {}
    found = {}
    for entry in report.get("routines", []) if isinstance(report, dict) else []:
        if entry.get("name") in routines and entry.get("status") in ("ok", "fault"):
            found[entry["name"]] = {"ok": entry["status"] == "ok", "message": entry["message"],
                                    "again": entry.get("again"),
                                    "at_run_time": entry.get("calls_outside_at_run_time") is True}
    return found


def own_work_folder(work):
    """A folder of this grading's own below work, held locked while it grades, so that two
    gradings at once never share a submission's folder; those of earlier gradings, which no one
    holds any more, are removed."""
    os.makedirs(work, exist_ok=True)
    for name in os.listdir(work):
        earlier = os.path.join(work, name)
        if not name.startswith("grading-"):
            continue
        try:
            with open(os.path.join(earlier, "lock"), "a") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                shutil.rmtree(earlier, ignore_errors=True)
        except OSError:  # held by a grading that runs now, or no folder of ours
            pass
    folder = tempfile.mkdtemp(prefix="grading-", dir=work)
    os.chmod(folder, 0o755)  # the sandboxes' users pass through it to their own folders
    own_work_folder.lock = open(os.path.join(folder, "lock"), "w")
    fcntl.flock(own_work_folder.lock, fcntl.LOCK_EX)
    return folder


def work_folder(settings, index, student):
    """A submission's own folder: by its place in the class, so that no two students ever share
    one, with as much of the name as reads plainly."""
    return os.path.join(settings.work, f"{index:03d}-" + re.sub(r"[^A-Za-z0-9._-]", "_",
                                                                 student)[:40])


def grade_one(path, kit, settings, user, work):
    student = student_name(path)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "objects"))
    box = sandbox.Sandbox(settings.sandbox, work, user, settings.limits,
                          read_only=kit.visible(settings.runner))
    record = {"name": student, "path": os.path.abspath(path), "files": [], "ignored": [],
              "build": {"ok": True, "error": None}, "routines": []}
    record["name"], record["path"] = reports.shown(student), reports.shown(os.path.abspath(path))
    started = time.monotonic()
    # The files are copied into the submission's own folder, which alone the sandbox may write.
    copies = os.path.join(work, "files")
    files, ignored = collect(path, copies)
    record["files"] = [reports.shown(f) for f in files]
    record["ignored"] = [reports.shown(f) for f in ignored]
    record["ignored_reasons"] = {reports.shown(f): why for f, why in ignored.items()}

    def fail_all(status, message):
        for routine in settings.routines:
            record["routines"].append(routine_record(routine, status, message))
        return finish(record, settings, started)

    if not files:
        record["build"] = {"ok": False, "error": "no .c, .cpp, .S, .s or .asm file"}
        return fail_all("not_submitted", "not submitted: the submission holds no routine file")
    sources = [copy_name(relative) for relative in files]
    shown_as = dict(zip(sources, record["files"]))
    box.hand_over(work)
    objects, commands = [], []
    for index, relative in enumerate(sources):
        kind = SOURCE_KINDS[os.path.splitext(relative)[1]]
        if kind not in kit.compile:
            error = f"{relative}: this target has no assembler for .asm files"
            record["build"] = {"ok": False, "error": error}
            return fail_all("build_failed", "does not build: " + error)
        objects.append(os.path.join(work, "objects", f"{index}.o"))
        commands.append(kit.compile_command(kind, os.path.join(copies, relative), objects[-1]))
    program = os.path.join(work, "check_routines")
    failed, output, dumps = build(box, work, copies, commands, kit, objects, program,
                                  settings.limits["step_seconds"])
    # Before anything of the submission runs, its objects are read, and refused as check.sh
    # refuses them; a link that failed may have failed on what they are refused for.
    try:
        made = all(os.path.isfile(obj) and os.path.getsize(obj) > 0 for obj in objects)
        refused = object_rules.refusals_in(kit.folder, settings.root, sources, objects,
                                           failed is None or (failed == "link" and made),
                                           failed is None)
    except object_rules.NoNames as problem:
        return fail_all("cannot_check", f"could not be checked: {problem}")
    if refused:
        record["build"] = {"ok": False, "error": refused[0]}
        return fail_all("build_failed", "does not build: " + refused[0])
    if failed == "stopped":
        return fail_all("cannot_check", "could not grade: " + output)
    if failed is not None:
        error = hint_for(failed, sources, copies, shown_as, settings.target) or first_error(
            output, copies)
        record["build"] = {"ok": False, "error": error}
        return fail_all("build_failed", ("does not link: " if failed == "link" else
                                         "does not build: ") + error)
    objdump = lambda *arguments: dumps.get(arguments, "")  # noqa: E731
    origins = defining_files(objdump, objects, sources, settings.routines)
    reached = reach(objdump, objects, settings.routines)
    asks_system = system_calls(objdump, objects)
    # A routine whose code holds a system call is not run at all: nothing it tries happens.
    submitted = [routine for routine in settings.routines
                 if routine in origins and not system_call_in(routine, reached, asks_system)]
    verdicts, cannot = {}, None
    if submitted:
        result = box.run(check_command(kit, settings, program, submitted), cwd=work,
                         timeout=settings.limits["step_seconds"])
        verdicts = verdicts_from(result.stdout, submitted)
        if result.stopped in MACHINE_WORDS:
            verdicts, cannot = {}, MACHINE_WORDS[result.stopped]
        elif result.returncode == 2 or (result.returncode not in (0, 1) and not verdicts):
            cannot = (result.stderr.strip().splitlines() or [f"status {result.returncode}"])[0]
        elif result.returncode == 0 and len(verdicts) < len(submitted):
            cannot = "check_routines gave no verdict for some routines"
    for routine in settings.routines:
        if routine not in origins:
            entry = routine_record(routine, "not_submitted", "not submitted")
        elif system_call_in(routine, reached, asks_system):
            entry = routine_record(routine, "fault", system_call_words(
                *system_call_in(routine, reached, asks_system)))
        elif routine in verdicts:
            verdict = verdicts[routine]
            entry = routine_record(routine, "ok" if verdict["ok"] else "fault",
                                   verdict["message"] or "ok", verdict["again"])
            if verdict.get("at_run_time"):
                entry["calls_outside_at_run_time"] = True
        else:
            entry = routine_record(routine, "cannot_check",
                                   ("could not grade: " if cannot in MACHINE_WORDS.values()
                                    else "could not be checked: ") + (cannot or "no verdict"))
        entry["file"] = shown_as.get(origins.get(routine))
        entry["calls_outside"] = reached[routine][1] if routine in reached else []
        if entry["again"]:
            entry["again"] = entry["again"].replace(program, os.path.relpath(program))
        record["routines"].append(entry)
    return finish(record, settings, started)


def check_command(kit, settings, program, routines):
    """The judge, which runs check_routines --json on the routines and calls each of them from
    outside in the witness host; where the kit has no judge, check_routines --json alone."""
    if not kit.witness_link:
        return settings.runner + [program, "--json"] + routines
    words = [kit.judge, "--target", settings.target, "--json", "--witness",
             os.path.join(os.path.dirname(program), "witness_host")]
    runner = settings.runner
    if len(runner) > 1 and runner[0].endswith("qemu-run.sh") and not runner[1].startswith("i686"):
        words = ["env", f"QEMU_LD_PREFIX=/usr/{runner[1]}", *words, "--emulator",
                 "qemu-" + runner[1].split("-")[0]]
    return words + routines + ["--", *runner, program]


# What is read of each object, for its symbols, its relocations and its code.
OBJDUMP_READINGS = [("-t",), ("-r",), ("-d", "--no-show-raw-insn")]


# What of each step's output, and of each reading, the build keeps.
KEPT_BYTES = 1 << 20


# What a step that the machine, not the submission, stopped is said to be.
MACHINE_WORDS = {"busy": "the machine was too busy", "cancelled": "the grading was interrupted"}


def build(box, work, copies, commands, kit, objects, program, seconds):
    """Compiles the submission's files, reads the objects and links the program, in one run of
    the sandbox, stopping at the first step that fails. Gives back the step that failed (its
    file's index, or "link"; None when none did), that step's output, and the objects'
    readings by (reading, object). The sandbox writes only the program and the log of what
    the steps said, each output in it a frame: a line "NAME SIZE", then SIZE bytes."""
    steps = os.path.join(work, "steps")
    log = os.path.join(work, "build.log")
    linked = os.path.join(work, "linked")
    lines = ["#!/bin/sh", "# Written by the grader: each step's output in steps/, framed in"
             " build.log (each compiler's cut, the objects' readings whole); the program copied"
             " out at the end.",
             f"steps={shlex.quote(steps)} log={shlex.quote(log)}",
             f"mkdir -p \"$steps\" {shlex.quote(os.path.dirname(objects[0]))}",
             "keep() { printf '%s %s\\n' \"$1\" \"$(wc -c <\"$steps/$1\")\" >>\"$log\";"
             " cat \"$steps/$1\" >>\"$log\"; }",
             f"cut() {{ head -c {KEPT_BYTES} \"$steps/$1\" >\"$steps/$1.cut\"; keep \"$1.cut\"; }}",
             "fail() { echo \"$1\" >\"$steps/failed\"; keep failed; cut \"$1.out\"; exit 0; }",
             f"cd {shlex.quote(copies)}"]
    for index, command in enumerate(commands):
        lines.append(f"{shlex.join(command)} >\"$steps/{index}.out\" 2>&1 || fail {index}")
    for index, obj in enumerate(objects):
        for number, reading in enumerate(OBJDUMP_READINGS):
            name = f"{index}.{number}.dump"
            lines.append(f"{shlex.join([kit.objdump, *reading, obj])} >\"$steps/{name}\""
                         f" 2>/dev/null; keep {name}")
    lines.append(f"{shlex.join(kit.link_command(objects, linked))} >\"$steps/link.out\" 2>&1 ||"
                 " fail link")
    lines.append(f"cat {shlex.quote(linked)} >{shlex.quote(program)}")
    # The objects too, which the grader reads outside for what it refuses before anything runs.
    outputs = [program, log, *objects]
    if kit.witness_link:
        # The witness host, the student's objects and the judge's stub alone, linked beside it.
        witness = os.path.join(os.path.dirname(program), "witness_host")
        linked_witness = os.path.join(work, "linked_witness")
        lines.append(f"{shlex.join(kit.link_command(objects, linked_witness, kit.witness_link))}"
                     " >\"$steps/link.out\" 2>&1 || fail link")
        lines.append(f"cat {shlex.quote(linked_witness)} >{shlex.quote(witness)}")
        outputs.append(witness)
    script = os.path.join(work, "build.sh")
    with open(script, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    result = box.run(["sh", script], cwd=work, timeout=seconds, inputs=[copies, script],
                     outputs=outputs)
    if result.stopped in ("busy", "cancelled"):
        return "stopped", MACHINE_WORDS[result.stopped], {}
    said = frames(log)
    failed = said.get("failed", "").strip() or None
    if result.returncode != 0 and failed is None:
        return "link", result.stderr or f"the build ended with status {result.returncode}", {}
    if failed is not None:
        return failed, said.get(f"{failed}.out.cut") or "(no message)", {}
    dumps = {}
    for index, obj in enumerate(objects):
        for number, reading in enumerate(OBJDUMP_READINGS):
            dumps[(*reading, obj)] = said.get(f"{index}.{number}.dump")
    if None in dumps.values():
        # Read in part, the code could hide a system call in what was not read.
        return "link", ("error: the objects are too big to read whole (their readings pass "
                        f"{box.limits['file_bytes'] >> 20} MiB)"), {}
    return None, "", dumps


def frames(path):
    """The build log's frames by name, the last left out if the log was cut in it."""
    with open(path, "rb") as log:
        data = log.read()
    found, at = {}, 0
    while True:
        end = data.find(b"\n", at)
        name, _, size = data[at:end].decode("utf-8", errors="replace").partition(" ")
        if end < 0 or not size.isdigit():
            return found
        at = end + 1 + int(size)
        if at > len(data):
            return found
        found[name] = data[end + 1:at].decode("utf-8", errors="replace")


def routine_record(routine, status, message, again=None):
    return {"name": routine, "status": status, "message": message, "again": again, "file": None,
            "calls_outside": []}


def finish(record, settings, started):
    record["seconds"] = round(time.monotonic() - started, 3)
    reports.score(record, settings.points)
    return record


def parse_points(text, count):
    values = [float(value) for value in text.split(",")]
    if len(values) not in (count, count + 1) or not all(math.isfinite(value) and value >= 0
                                                        for value in values):
        raise argparse.ArgumentTypeError(
            f"--points takes {count} numbers, 0 or more, one for each routine, and optionally one "
            "more for calling nothing outside the files")
    routine_points = values[:count]
    return {"routines": routine_points, "nothing_outside": values[count] if len(values) > count
            else 0.0}


# At most this many submissions are graded at once, whatever --jobs asks: each job needs a user
# of its own, and more than a few a core only slows them all.
MAX_JOBS = 256
JOBS_PER_CORE = 4
# The files one job holds open at once, at most: its sandbox's pipes and a file it copies.
FILES_PER_JOB = 8


def cores():
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 2


def jobs_that_fit(asked, submissions):
    """The jobs to run at once: those asked, within the caps, no more than the submissions, and
    no more than the files this process may open allow, that limit raised to its hard one."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft != hard:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        except (ValueError, OSError):
            pass
        soft = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
    jobs = min(asked, JOBS_PER_CORE * cores(), MAX_JOBS, max(submissions, 1))
    if soft == resource.RLIM_INFINITY:
        return jobs
    open_now = len(os.listdir("/proc/self/fd")) if os.path.isdir("/proc/self/fd") else 8
    room = (soft - open_now) // FILES_PER_JOB
    if room < 1:
        raise CannotGrade(f"too few files may be open at once (ulimit -n {soft}); grading needs "
                          f"{open_now + 2 * FILES_PER_JOB} or more")
    return min(jobs, room)


def check_report_paths(settings):
    """Refuses, before any grading, a report that could not be written where it is asked for."""
    for option, path in (("--json", settings.json), ("--junit", settings.junit)):
        if not path:
            continue
        if os.path.isdir(path):
            raise CannotGrade(f"{option} {reports.shown(path)} is a folder, not a file")
        writable_folder(option, os.path.dirname(os.path.abspath(path)))
    if settings.gradescope:
        # The folder that holds every student's file, made now if need be, as the files would be.
        folder = os.path.dirname(settings.gradescope.split("{student}")[0]) or "."
        try:
            os.makedirs(folder, exist_ok=True)
        except OSError as problem:
            raise CannotGrade(f"--gradescope: cannot make the folder {reports.shown(folder)}: "
                              f"{problem.strerror or problem}") from None
        writable_folder("--gradescope", folder)


def writable_folder(option, folder):
    if not os.path.isdir(folder):
        raise CannotGrade(f"{option}: there is no folder {reports.shown(folder)} to write it in")
    # A file made there and removed, which root's permissions, a read-only or a full file
    # system answer alike.
    try:
        with tempfile.TemporaryFile(dir=folder):
            pass
    except OSError as problem:
        raise CannotGrade(f"{option}: the folder {reports.shown(folder)} cannot be written: "
                          f"{problem.strerror or problem}") from None


class Grading:
    """How far a grading has come, for the line that an interrupted one ends with, and the users
    its sandboxes run as."""

    def __init__(self):
        self.done, self.count, self.users = 0, 0, set()


def main():
    # The table and the messages go out in whatever encoding the terminal or the file takes.
    for stream in (sys.stdout, sys.stderr):
        stream.reconfigure(errors="backslashreplace")
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    grading = Grading()
    try:
        return grade_class(grading)
    except CannotGrade as problem:
        sys.stderr.write(f"grade.sh: cannot grade: {problem}\n")
        return 2
    except KeyboardInterrupt:
        stop_sandboxes(grading.users)
        sys.stdout.flush()
        # On a terminal, below the progress line that ^C ended.
        sys.stderr.write(("\n" if sys.stderr.isatty() else "") +
                         f"grade.sh: interrupted: {grading.done} of {grading.count} submissions "
                         "graded, no report written\n")
        sys.stderr.flush()
        # Now, without waiting for the threads, whose sandboxes are ended.
        os._exit(130)


def grade_class(grading):
    parser = argparse.ArgumentParser(prog="grade.sh", description=__doc__)

    def refuse(message):
        sys.stderr.write(f"grade.sh: {message}\nSee 'grade.sh --help'.\n")
        sys.exit(2)

    parser.error = refuse
    parser.add_argument("--root", required=True)
    parser.add_argument("--kit", required=True)
    parser.add_argument("--target", default="native")
    parser.add_argument("--runner", default="")
    parser.add_argument("--work", required=True)
    parser.add_argument("--jobs", type=int, default=cores())
    parser.add_argument("--junit")
    parser.add_argument("--json")
    parser.add_argument("--gradescope")
    parser.add_argument("--points")
    parser.add_argument("--reference")
    parser.add_argument("--sandbox", choices=["bwrap", "none"], default="bwrap")
    parser.add_argument("submissions", nargs="+")
    settings = parser.parse_args()
    settings.routines = routine_names(settings.root)
    try:
        settings.points = parse_points(settings.points or ",".join(["1"] * len(settings.routines)),
                                       len(settings.routines))
    except (argparse.ArgumentTypeError, ValueError) as problem:
        parser.error(str(problem) if isinstance(problem, argparse.ArgumentTypeError)
                     else "--points takes numbers parted by commas")
    if settings.gradescope and len(settings.submissions) > 1 and "{student}" not in settings.gradescope:
        parser.error("--gradescope writes one submission's results.json: with several "
                     "submissions, put {student} in the file's name")
    for path in settings.submissions:
        if not os.path.lexists(path):
            parser.error(f"{reports.shown(path)} is no submission: neither a folder nor a file")
    names = [student_name(path) for path in settings.submissions]
    twice = sorted({reports.shown(name) for name in names if names.count(name) > 1})
    if twice:
        parser.error("two submissions have the same student's name: " + ", ".join(twice))
    if settings.jobs < 1:
        parser.error("--jobs takes a number of submissions, 1 or more")
    check_report_paths(settings)
    settings.jobs = jobs_that_fit(settings.jobs, len(settings.submissions))
    settings.runner = shlex.split(settings.runner)
    settings.limits = sandbox.limits_for(settings.jobs, emulated=bool(settings.runner))
    problem = sandbox.raise_limits(settings.limits)
    if problem:
        raise CannotGrade(problem)
    try:
        settings.work = own_work_folder(settings.work)
        kit = Kit(settings.kit)
    except Exception as problem:  # whatever is wrong with it, no one is graded by it
        raise CannotGrade(f"the grading kit in {settings.kit} is unusable: {problem}") from None
    try:
        first_user = sandbox.reserve_users(settings.jobs) if os.geteuid() == 0 else 0
    except (OSError, RuntimeError, ValueError) as problem:
        raise CannotGrade(str(problem)) from None
    users = list(range(first_user, first_user + settings.jobs))
    grading.users = set(users) if os.geteuid() == 0 else set()
    grading.count = len(settings.submissions)
    if settings.reference:
        check_reference(settings.reference, kit, settings, users)

    progress = reports.Progress(len(settings.submissions), sys.stderr)
    records = [None] * len(settings.submissions)
    # Not as a `with`: an interrupted grading leaves at once, rather than grading the rest.
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=settings.jobs)
    running = {}
    for index, path in enumerate(settings.submissions):
        work = work_folder(settings, index, names[index])
        running[pool.submit(grade_in_slot, path, kit, settings, users, work)] = index
    for done in concurrent.futures.as_completed(running):
        records[running[done]] = done.result()
        grading.done += 1
        progress.advance(names[running[done]])
    pool.shutdown()
    progress.end()
    grade = reports.grade_of(records, settings)
    try:
        reports.print_table(grade, sys.stdout)
        sys.stdout.flush()
    except BrokenPipeError:  # the table's reader has gone; the reports are still written
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
    problems = []
    for option, path, write in (("--json", settings.json, reports.write_json),
                                ("--junit", settings.junit, reports.write_junit)):
        if path:
            try:
                write(grade, path)
            except OSError as problem:
                problems.append(f"cannot write the {option} report {reports.shown(path)}: "
                                f"{problem.strerror or problem}")
    if settings.gradescope:
        problems += reports.write_gradescope(grade, settings.gradescope, names)
    for problem in problems:
        sys.stderr.write(f"grade.sh: {problem}\n")
    return 2 if problems else 0


def check_reference(path, kit, settings, users):
    """Grades the project's own routines first, through the same sandbox and limits: a grading
    that cannot grade them would charge every student for what is this machine's fault."""
    record = grade_in_slot(path, kit, settings, users, os.path.join(settings.work, "reference"))
    wrong = [entry for entry in record["routines"] if entry["status"] != reports.PASSED]
    if wrong:
        why = wrong[0]["message"] if record["build"]["error"] else reports.line_of(wrong[0])
        shown = reports.shown(os.path.relpath(path, settings.root))
        raise CannotGrade(f"the project's own routines ({shown}) do not grade here: {why}")


def grade_in_slot(path, kit, settings, users, work):
    # Each job has a user of its own in the sandbox, so that one submission's processes never
    # count against another's limit.
    user = users.pop()
    try:
        return grade_one(path, kit, settings, user, work)
    except Exception as problem:  # whatever one submission holds, it is its own line alone
        return could_not_grade(path, settings, problem)
    finally:
        users.append(user)


def could_not_grade(path, settings, problem):
    why = (problem.strerror if isinstance(problem, OSError) and problem.strerror
           else str(problem) or type(problem).__name__)
    message = "could not grade: " + reports.shown(why)
    record = {"name": reports.shown(student_name(path)),
              "path": reports.shown(os.path.abspath(path)), "files": [], "ignored": [],
              "build": {"ok": False, "error": message},
              "routines": [routine_record(routine, "cannot_check", message)
                           for routine in settings.routines]}
    return finish(record, settings, time.monotonic())


def stop_sandboxes(users):
    """Ends every sandbox this grading started, with all they run: the sandbox module's own way
    when it has one, and then each process group that a child of this process leads (each
    sandbox leads one) and, run as root, every process of the grading's users."""
    end_all = getattr(sandbox, "end_all", None)
    if end_all is not None:
        try:
            end_all()
        except Exception:  # the groups below are ended all the same
            pass
    # Twice: a sandbox that a job was starting the first time is ended the second.
    for _ in range(2):
        for pid, parent, uid in processes():
            try:
                if parent == os.getpid():
                    os.killpg(pid, signal.SIGKILL)
                elif uid in users:
                    os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.1)


def processes():
    """Each process's id, its parent's and its user's."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", encoding="utf-8", errors="replace") as status:
                fields = status.read().rsplit(")", 1)[1].split()
            found.append((int(name), int(fields[1]), os.stat(f"/proc/{name}").st_uid))
        except (OSError, IndexError, ValueError):
            pass
    return found


if __name__ == "__main__":
    sys.exit(main())
