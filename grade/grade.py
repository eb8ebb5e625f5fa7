#!/usr/bin/env python3
"""Grades a class: each submission's files are compiled and linked against the grading kit
(check_routines without the routines, built once), checked in a sandbox of its own, and the
verdicts shown as a table and written as reports. Run by ./grade.sh, which builds the kit and
passes what this needs of the target; `grade.py --help` lists the options."""

import argparse
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import time

import reports
import sandbox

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


def submission_files(path):
    """The name of the student and their routine files: a folder's name and the files in it
    (below it too), or a single file's name without its ending and the file."""
    path = os.path.abspath(path)
    if os.path.isfile(path):
        return os.path.splitext(os.path.basename(path))[0], [path], []
    files, others = [], []
    for folder, subfolders, names in os.walk(path):
        subfolders[:] = sorted(name for name in subfolders if not name.startswith("."))
        for name in sorted(names):
            full = os.path.join(folder, name)
            (files if os.path.splitext(name)[1] in SOURCE_KINDS else others).append(full)
    return os.path.basename(path.rstrip(os.sep)), files, others


def first_error(output, work):
    """The line of a compiler's or linker's output that says what stopped it, with the
    submission's own paths shown from its folder."""
    lines = [line.replace(work + os.sep, "") for line in output.splitlines() if line.strip()]
    for line in lines:
        if re.search(r"\b(error|Error)\b", line) and "collect2" not in line:
            return line
    return lines[0] if lines else "(no message)"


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
                                    "again": entry.get("again")}
    return found


def grade_one(path, kit, settings, user):
    student, files, others = submission_files(path)
    work = os.path.join(settings.work, reports.file_name(student))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "objects"))
    box = sandbox.Sandbox(settings.sandbox, work, user, settings.limits,
                          read_only=[settings.root, kit.folder])
    record = {"name": student, "path": os.path.abspath(path), "files": [], "ignored": [],
              "build": {"ok": True, "error": None}, "routines": []}
    base = os.path.abspath(path) if os.path.isdir(path) else os.path.dirname(os.path.abspath(path))
    record["files"] = [os.path.relpath(f, base) for f in files]
    record["ignored"] = [os.path.relpath(f, base) for f in others]
    started = time.monotonic()

    def fail_all(status, message):
        for routine in settings.routines:
            record["routines"].append(routine_record(routine, status, message))
        return finish(record, settings, started)

    if not files:
        record["build"] = {"ok": False, "error": "no .c, .cpp, .S, .s or .asm file"}
        return fail_all("not_submitted", "not submitted: the submission holds no routine file")
    # The files are copied into the submission's own folder, which alone the sandbox may write.
    copies = os.path.join(work, "files")
    sources = [os.path.relpath(source, base) for source in files]
    for source, relative in zip(files, sources):
        copy = os.path.join(copies, relative)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copyfile(source, copy)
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
    if failed is not None:
        error = first_error(output, copies)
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
        if result.returncode == 2 or (result.returncode not in (0, 1) and not verdicts):
            cannot = (result.stderr.strip().splitlines() or [f"status {result.returncode}"])[0]
        elif result.returncode == 0 and len(verdicts) < len(submitted):
            cannot = "check_routines gave no verdict for some routines"
    for routine in settings.routines:
        if routine not in origins:
            entry = routine_record(routine, "not_submitted", "not submitted")
        elif system_call_in(routine, reached, asks_system):
            instruction, symbol, offset = system_call_in(routine, reached, asks_system)
            entry = routine_record(routine, "fault",
                                   f"makes a system call ({instruction} at {symbol}+{offset:#x}); "
                                   "a routine asks the system for nothing")
        elif routine in verdicts:
            verdict = verdicts[routine]
            entry = routine_record(routine, "ok" if verdict["ok"] else "fault",
                                   verdict["message"] or "ok", verdict["again"])
        else:
            entry = routine_record(routine, "cannot_check",
                                   "could not be checked: " + (cannot or "no verdict"))
        entry["file"] = origins.get(routine)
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


def build(box, work, copies, commands, kit, objects, program, seconds):
    """Compiles the submission's files, reads the objects and links the program, in one run of
    the sandbox, stopping at the first step that fails. Gives back the step that failed (its
    file's index, or "link"; None when none did), that step's output, and the objects'
    readings by (reading, object)."""
    steps = os.path.join(work, "steps")
    os.makedirs(steps, exist_ok=True)
    lines = ["#!/bin/sh", "# Written by the grader: each step's output in steps/, the first"
             " that fails in steps/failed.", f"cd {shlex.quote(copies)}"]
    for index, command in enumerate(commands):
        lines.append(f"{shlex.join(command)} >{steps}/{index}.out 2>&1 ||"
                     f" {{ echo {index} >{steps}/failed; exit 0; }}")
    for index, obj in enumerate(objects):
        for number, reading in enumerate(OBJDUMP_READINGS):
            lines.append(f"{shlex.join([kit.objdump, *reading, obj])} "
                         f">{steps}/{index}.{number}.dump 2>/dev/null")
    lines.append(f"{shlex.join(kit.link_command(objects, program))} >{steps}/link.out 2>&1 ||"
                 f" {{ echo link >{steps}/failed; exit 0; }}")
    if kit.witness_link:
        witness = os.path.join(os.path.dirname(program), "witness_host")
        lines.append(f"{shlex.join(kit.link_command(objects, witness, kit.witness_link))} "
                     f">{steps}/link.out 2>&1 || {{ echo link >{steps}/failed; exit 0; }}")
    script = os.path.join(work, "build.sh")
    with open(script, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    box.hand_over(work)
    result = box.run(["sh", script], cwd=work, timeout=seconds)

    def read(name):
        try:
            with open(os.path.join(steps, name), encoding="utf-8", errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    failed = read("failed").strip() or None
    if result.returncode != 0 and failed is None:
        return "link", result.stderr or f"the build ended with status {result.returncode}", {}
    if failed is not None:
        return failed, read(f"{failed}.out"), {}
    dumps = {}
    for index, obj in enumerate(objects):
        for number, reading in enumerate(OBJDUMP_READINGS):
            dumps[(*reading, obj)] = read(f"{index}.{number}.dump")
    return None, "", dumps


def routine_record(routine, status, message, again=None):
    return {"name": routine, "status": status, "message": message, "again": again, "file": None,
            "calls_outside": []}


def finish(record, settings, started):
    record["seconds"] = round(time.monotonic() - started, 3)
    reports.score(record, settings.points)
    return record


def parse_points(text, count):
    values = [float(value) for value in text.split(",")]
    if len(values) not in (count, count + 1) or any(value < 0 for value in values):
        raise argparse.ArgumentTypeError(
            f"--points takes {count} numbers, one for each routine, and optionally one more for "
            "calling nothing outside the files")
    routine_points = values[:count]
    return {"routines": routine_points, "nothing_outside": values[count] if len(values) > count
            else 0.0}


def main():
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
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--junit")
    parser.add_argument("--json")
    parser.add_argument("--gradescope")
    parser.add_argument("--points")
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
        if not os.path.exists(path):
            parser.error(f"{path} is no submission: neither a folder nor a file")
    settings.runner = shlex.split(settings.runner)
    settings.limits = sandbox.limits_for(settings.jobs, emulated=bool(settings.runner))
    os.makedirs(settings.work, exist_ok=True)
    kit = Kit(settings.kit)

    names = [submission_files(path)[0] for path in settings.submissions]
    twice = sorted({name for name in names if names.count(name) > 1})
    if twice:
        parser.error("two submissions have the same student's name: " + ", ".join(twice))
    progress = reports.Progress(len(settings.submissions), sys.stderr)
    records = [None] * len(settings.submissions)
    first_user = sandbox.reserve_users(settings.jobs) if os.geteuid() == 0 else 0
    users = list(range(first_user, first_user + settings.jobs))
    with concurrent.futures.ThreadPoolExecutor(max_workers=settings.jobs) as pool:
        running = {}
        for index, path in enumerate(settings.submissions):
            running[pool.submit(grade_in_slot, path, kit, settings, users)] = index
        for done in concurrent.futures.as_completed(running):
            records[running[done]] = done.result()
            progress.advance(records[running[done]]["name"])
    progress.end()
    grade = reports.grade_of(records, settings)
    reports.print_table(grade, sys.stdout)
    if settings.json:
        reports.write_json(grade, settings.json)
    if settings.junit:
        reports.write_junit(grade, settings.junit)
    if settings.gradescope:
        reports.write_gradescope(grade, settings.gradescope)
    return 0


def grade_in_slot(path, kit, settings, users):
    # Each job has a user of its own in the sandbox, so that one submission's processes never
    # count against another's limit.
    user = users.pop()
    try:
        return grade_one(path, kit, settings, user)
    finally:
        users.append(user)


if __name__ == "__main__":
    sys.exit(main())
