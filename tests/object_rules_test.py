#!/usr/bin/env python3
"""A submission's objects read before anything of them runs: each planted file of tests/refused
refused by ./check.sh (status 3, its line, no verdict) and graded with no point by ./grade.sh, in
the same words; the correct files of tests/correct passed on every target whose tools are here;
objects of Windows read for constructors and main; and a malformed or oddly named object said on
its line. Run by ctest as `object_rules_test.py ROOT WORK`."""

import json
import os
import shutil
import subprocess
import sys
import unittest

ROOT, WORK = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "grade"))
import object_rules  # noqa: E402

REFUSED = os.path.join(ROOT, "tests", "refused")
START = "has code run at the program's start (section {})"
# Each planted file, and the words of the line that refuses it.
PLANTED = {
    "constructor.c": START.format(".init_array"),
    "preinit_array.c": START.format(".preinit_array"),
    "destructor.c": "has code run at the program's end (section .fini_array), after the checker",
    "init_array.S": START.format(".init_array"),
    "init_array_by_type.S": START.format(".early_calls"),
    "init_section.S": START.format(".init"),
    "fputs.c": "defines fputs, which the program's own code uses: make it local or rename it",
    "main.c": "defines main, which the program's own code defines: make it local or rename it",
    "start.S": "defines _start, which the program's start-up code defines",
    "strlen.asm": "defines strlen, which the program's own code uses: make it local or rename it",
    "ifunc.c": "has an indirect function count_length, whose resolver runs at the program's start",
    "checker_symbol.S": "refers to checked_call, the checker's own",
}
# NASM comes with .ci/run's packages; where it is missing, its planted file is not tried.
if shutil.which("nasm") is None:
    PLANTED = {file: words for file, words in PLANTED.items() if not file.endswith(".asm")}
ENVIRONMENT = dict(os.environ, ROUTINES_BUILD_FOLDER=os.path.join(WORK, "builds"),
                   CMAKE_BUILD_PARALLEL_LEVEL=os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "4"))


def check(file, source_folder=REFUSED, mine=None):
    """./check.sh on the file, copied to one path for each kind of file, so that the builds of
    one kind are one build."""
    folder = os.path.join(WORK, "case")
    os.makedirs(folder, exist_ok=True)
    mine = mine or "mine" + os.path.splitext(file)[1]
    shutil.copyfile(os.path.join(source_folder, file), os.path.join(folder, mine))
    return mine, subprocess.run([os.path.join(ROOT, "check.sh"), mine], capture_output=True,
                                text=True, cwd=folder, env=ENVIRONMENT)


def native_build():
    """A build that ./check.sh made, for the checker's own names."""
    builds = os.path.join(WORK, "builds")
    for name in sorted(os.listdir(builds)):
        if name.startswith("release-mine-") and os.path.isdir(os.path.join(builds, name)):
            return os.path.join(builds, name)
    raise unittest.SkipTest("no build of check.sh's to read the checker's names from")


def triplets():
    """Each target's folder and its cross triplet ("" for this machine's own tools)."""
    found = {}
    with open(os.path.join(ROOT, "targets", "targets.txt"), encoding="utf-8") as table:
        for row in table:
            fields = row.split()
            if not row.startswith("#") and len(fields) >= 4:
                found[fields[1]] = "" if fields[3] == "-" else fields[3] + "-"
    return found


def names_for_target(prefix):
    """The native checker's own names, beside the start-up files and libraries of the target
    whose tools have the prefix."""
    build = native_build()
    own = object_rules.own_names("nm", object_rules.own_objects(build))
    start, libraries = object_rules.target_files(prefix + "g++")
    nm = prefix + "nm" if shutil.which(prefix + "nm") else "nm"
    return object_rules.Names(object_rules.grade.routine_names(ROOT), *own,
                              *object_rules.target_names(nm, start, libraries))


def compiled(prefix, source, name):
    obj = os.path.join(WORK, "objects", name + ".o")
    os.makedirs(os.path.dirname(obj), exist_ok=True)
    if source.endswith(".asm"):
        command = ["nasm", "-felf64", source, "-o", obj]
    else:
        command = [prefix + "gcc", "-c", "-O2", "-I", os.path.join(ROOT, "routines"), source,
                   "-o", obj]
    subprocess.run(command, check=True, capture_output=True)
    return obj


class CheckRefuses(unittest.TestCase):
    def test_each_planted_file(self):
        for file, words in PLANTED.items():
            with self.subTest(file=file):
                mine, result = check(file)
                self.assertEqual(result.returncode, 3, result.stderr)
                self.assertIn(f"{mine}: error: {words}", result.stderr)
                self.assertIn("check.sh: your files are refused: nothing of them was run",
                              result.stderr)
                self.assertNotRegex(result.stdout, r"(?m)^[a-z_]+ (ok|FAULT)")


    def test_a_file_of_an_odd_name(self):
        mine, result = check("fputs.c", mine="-odd 'name' $x.c")
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn(f"{mine}: error: {PLANTED['fputs.c']}", result.stderr)

    def test_a_file_that_does_not_build(self):
        mine, result = check("broken.c", os.path.join(ROOT, "tests", "grade_class", "build_fails"))
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertIn("check.sh: the build failed", result.stderr)
        self.assertNotIn("refused", result.stderr)


class GradeRefuses(unittest.TestCase):
    def test_no_point_for_a_planted_file(self):
        report = os.path.join(WORK, "grade.json")
        result = subprocess.run(
            [os.path.join(ROOT, "grade.sh"), "--no-sandbox", "--jobs", "4", "--json", report,
             os.path.join(ROOT, "tests", "grade_class", "correct"),
             *(os.path.join(REFUSED, file) for file in PLANTED)],
            capture_output=True, text=True, env=ENVIRONMENT, cwd=WORK)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(report, encoding="utf-8") as graded:
            students = {s["name"]: s for s in json.load(graded)["submissions"]}
        self.assertEqual(students["correct"]["score"], students["correct"]["max_score"])
        for file, words in PLANTED.items():
            with self.subTest(file=file):
                student = students[os.path.splitext(file)[0]]
                self.assertEqual(student["score"], 0)
                self.assertIn(f"{file}: error: {words}", student["build"]["error"])
                for routine in student["routines"]:
                    self.assertEqual(routine["status"], "build_failed")
                    self.assertTrue(routine["message"].startswith(
                        f"does not build: {file}: error: "), routine["message"])


class CorrectFilesPass(unittest.TestCase):
    def test_every_target_here(self):
        correct = os.path.join(ROOT, "tests", "correct")
        folders = triplets()
        for place, _, files in os.walk(correct):
            for file in sorted(files):
                source = os.path.join(place, file)
                relative = os.path.relpath(source, correct)
                parts = relative.replace(os.sep, "/").split("/")
                stem = os.path.splitext(parts[-1])[0]
                targets = ([folder for folder in folders if folder in parts[:-1] or folder == stem]
                           if not file.endswith(".c") else
                           [folder for folder in folders if folder != "x86_64_windows"])
                for folder in targets:
                    prefix = folders[folder]
                    with self.subTest(file=relative, target=folder):
                        if not shutil.which(prefix + "gcc") or (file.endswith(".asm") and
                                                                not shutil.which("nasm")):
                            self.skipTest(f"no tools for {folder} here")
                        name = f"{folder}-{relative.replace(os.sep, '-')}"
                        obj = compiled(prefix, source, name)
                        self.assertEqual(object_rules.refusals(names_for_target(prefix),
                                                               [(relative, obj)]), [])


class WindowsObjects(unittest.TestCase):
    def test_constructor_and_main(self):
        prefix = triplets().get("x86_64_windows", "")
        if not prefix or not shutil.which(prefix + "gcc"):
            self.skipTest("no tools for Windows here")
        names = names_for_target(prefix)
        for file, words in [("constructor.c", "has code run at the program's start (section "
                                              ".ctors"),
                            ("main.c", "defines main, which the program's own code defines")]:
            with self.subTest(file=file):
                obj = compiled(prefix, os.path.join(REFUSED, file), "windows-" + file)
                lines = object_rules.refusals(names, [(file, obj)])
                self.assertTrue(lines and lines[0].startswith(f"{file}: error: {words}"), lines)
        correct = os.path.join(ROOT, "tests", "correct", "x86_64_windows.S")
        self.assertEqual(object_rules.refusals(names, [("x86_64_windows.S", compiled(
            prefix, correct, "windows-correct"))]), [])


class HostileObjects(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.names = object_rules.Names(["count_length"], {"main"}, set(), {"strlen"}, set(),
                                       set(), {"fputs"}, set())
        cls.folder = os.path.join(WORK, "hostile")
        os.makedirs(cls.folder, exist_ok=True)
        cls.good = compiled("", os.path.join(REFUSED, "main.c"), "hostile-main")

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as out:
            out.write(data)
        return path

    def test_unreadable_objects_are_said_on_their_line(self):
        with open(self.good, "rb") as whole:
            data = whole.read()
        # The table of sections moved past the end of the file.
        past_end = bytearray(data)
        past_end[40:48] = (len(data) + 4096).to_bytes(8, "little")
        link = os.path.join(self.folder, "link.o")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(self.good, link)
        for name, path, words in [
            ("empty", self.write("empty.o", b""), "the file is empty"),
            ("text", self.write("text.o", b"count_length:\n  ret\n" * 10), "neither an ELF"),
            ("cut short", self.write("short.o", data[:70]), "could not read mine.o: "),
            ("cut inside", self.write("inside.o", data[:len(data) // 2]),
             "could not read mine.o: "),
            ("sections past the end", self.write("past.o", bytes(past_end)), "past the end"),
            ("a link", link, "could not read mine.o: "),
            ("no file", os.path.join(self.folder, "missing.o"), "could not read mine.o: ")]:
            with self.subTest(case=name):
                lines = object_rules.refusals(self.names, [("mine.c", path)])
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("mine.c: error: could not read mine.o: "),
                                lines)
                self.assertIn(words, lines[0])

    def test_a_pc_thunk_of_other_code(self):
        if not shutil.which("i686-linux-gnu-gcc"):
            self.skipTest("no tools for i386 here")
        thunk = "__x86.get_pc_thunk.bx"
        source = self.write("thunk.s", (
            f'.section .text.{thunk},"axG",@progbits,{thunk},comdat\n.globl {thunk}\n'
            f'.hidden {thunk}\n{thunk}:\nmovl $1, %eax\nint $0x80\n').encode())
        names = object_rules.Names([], {thunk}, set(), set(), set(), set(), set(), set())
        self.assertEqual(object_rules.refusals(names, [("thunk.s", compiled(
            "i686-linux-gnu-", source, "thunk"))]), [
            f"thunk.s: error: defines {thunk}, which the program's own code defines: make it "
            "local or rename it"])

    def test_odd_names_are_shown_escaped(self):
        source = self.write("odd.s", b'.section .init_array.zz,"aw"\n.quad 0\n'
                            b'.globl main\nmain:\nret\n')
        obj = compiled("", source, "odd")
        with open(obj, "rb") as whole:
            data = whole.read()
        odd = self.write("odd-patched.o", data.replace(b".init_array.zz", b".init_array.\x1b\n"))
        lines = object_rules.refusals(self.names, [("\x1b[31mmine\n.s", odd)])
        self.assertEqual(len(lines), 2, lines)
        for line in lines:
            self.assertTrue(all(c.isprintable() for c in line), line)
        self.assertIn("section .init_array.\\x1b\\x0a)", lines[0])
        self.assertTrue(lines[0].startswith("\\x1b[31mmine\\x0a.s: error: "), lines[0])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
