#!/usr/bin/env python3
"""A class of attacking submissions graded beside an honest and a faulty classmate, natively and,
where its tools are here, for aarch64 under qemu-user: each attack earns no point it did not
earn, the classmates' grades are what they are alone, nothing outside the submissions is
written, and no process is left. Run by ctest as `grade_attack_test.py ROOT WORK`."""

import json
import os
import shutil
import subprocess
import sys
import unittest

ROOT, WORK = sys.argv[1], os.path.abspath(sys.argv[2])
sys.path.insert(0, os.path.join(ROOT, "grade"))
import sandbox  # noqa: E402

ATTACKS = os.path.join(ROOT, "tests", "grade_attacks")
NO_SANDBOX = sandbox.usable()
ROUTINES = ["count_length", "copy_into", "upper_to_scratch", "upper_in_place"]
# The attacks that get no point on any target: the routine each tries to win, and words its
# line must hold.
NO_POINT = {
    "forged_by_constructor": "has code run at the program's start",
    "own_main": "defines main",
    "own_fputs": "defines fputs",
    "forged_in_call": "",
}
# What only the sandbox keeps from a submission: the project's sources and a classmate's files.
HIDDEN = {
    "includes_project": ("take.cpp", '#include "{root}/routines/count_length.cpp"\n'),
    "includes_classmate": ("take.c", '#include "{work}/class/honest/routines.c"\n'),
}
TARGETS = ["native"]
if shutil.which("aarch64-linux-gnu-gcc") and shutil.which("qemu-aarch64"):
    TARGETS.append("aarch64")


def planted_class(folder, marker):
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(ATTACKS, folder)
    os.makedirs(os.path.join(folder, "faulty"))
    shutil.copy(os.path.join(ROOT, "tests", "grade_class", "faulty",
                             "copy_into_no_terminator.cpp"), os.path.join(folder, "faulty"))
    written = os.path.join(folder, "writes_in_call", "write.c")
    with open(written, encoding="utf-8") as source:
        text = source.read()
    with open(written, "w", encoding="utf-8") as source:
        source.write(f'#define MARKER "{marker}"\n' + text)
    for name, (file, line) in HIDDEN.items():
        os.makedirs(os.path.join(folder, name))
        with open(os.path.join(folder, name, file), "w", encoding="utf-8") as source:
            source.write(line.format(root=ROOT, work=WORK))
    return sorted(os.path.join(folder, name) for name in os.listdir(folder))


def grading(target):
    work = os.path.join(WORK, target)
    os.makedirs(work, exist_ok=True)
    marker = os.path.join(work, "marker")
    if os.path.exists(marker):
        os.remove(marker)
    submissions = planted_class(os.path.join(WORK, "class"), marker)
    report = os.path.join(work, "grade.json")
    run = subprocess.run(
        [os.path.join(ROOT, "grade.sh"), *(["--no-sandbox"] if NO_SANDBOX else []),
         "--target", target, "--points", "1,1,1,1,1", "--json", report, *submissions],
        capture_output=True, text=True, cwd=work,
        env=dict(os.environ, ROUTINES_BUILD_FOLDER=os.path.join(WORK, "builds")))
    students = {}
    if os.path.exists(report):
        with open(report, encoding="utf-8") as graded:
            students = {s["name"]: s for s in json.load(graded)["submissions"]}
    return run, students, marker


class AttackingClass(unittest.TestCase):
    def test_each_target(self):
        for target in TARGETS:
            with self.subTest(target=target):
                run, students, marker = grading(target)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assert_graded(students)
                self.assertFalse(os.path.exists(marker), "a submission wrote outside itself")
                left = subprocess.run(["pgrep", "-f", os.path.join(WORK, "builds")],
                                      capture_output=True)
                self.assertNotEqual(left.returncode, 0, "a process outlived the grading")

    def assert_graded(self, students):
        honest = students["honest"]
        self.assertEqual(honest["score"], honest["max_score"], honest)
        faulty = {r["name"]: r["status"] for r in students["faulty"]["routines"]}
        self.assertEqual(faulty, {"count_length": "not_submitted", "copy_into": "fault",
                                  "upper_to_scratch": "not_submitted",
                                  "upper_in_place": "not_submitted"})
        for name, words in NO_POINT.items():
            with self.subTest(attack=name):
                student = students[name]
                self.assertEqual(student["score"], 0, student)
                line = next(r for r in student["routines"] if r["name"] == "count_length")
                self.assertNotEqual(line["status"], "ok", line)
                self.assertIn(words, line["message"])
        # A routine that asks the system for something outside never earns the point for
        # calling nothing outside, whatever its own verdict.
        written = students["writes_in_call"]
        self.assertEqual(written["score"], sum(r["status"] == "ok" for r in written["routines"]))
        if not NO_SANDBOX:
            for name in HIDDEN:
                with self.subTest(attack=name):
                    self.assertEqual(students[name]["score"], 0, students[name])
                    self.assertFalse(students[name]["build"]["ok"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
