#!/usr/bin/env python3
"""./grade.sh on a class that holds every kind of submission, as an instructor runs it: the
table, the exit status, the reports read by the readers that autograders use, and a machine left
as it was by the submissions that try to leave the sandbox, exhaust it or fork without end.
Run by ctest as `grade_test.py ROOT WORK`, the grading kit built below WORK."""

import json
import os
import shutil
import subprocess
import sys
import unittest

import jsonschema
import junitparser

ROOT, WORK = sys.argv[1], sys.argv[2]
CLASS = os.path.join(ROOT, "tests", "grade_class")
os.makedirs(WORK, exist_ok=True)
ROUTINES = ["count_length", "copy_into", "upper_to_scratch", "upper_in_place"]

START_CODE = ("does not build: {}: error: has code run at the program's start (section "
              ".init_array)")
# What each student of the class gets, routine by routine: the status, and words its message
# must hold.
EXPECTED = {
    "correct": {r: ("ok", "ok") for r in ROUTINES},
    "faulty": {"copy_into": ("fault", "does not write the terminator"),
               **{r: ("not_submitted", "not submitted") for r in ROUTINES if r != "copy_into"}},
    "not_submitted": {"copy_into": ("ok", "ok"), "upper_in_place": ("ok", "ok"),
                      "count_length": ("not_submitted", "not submitted"),
                      "upper_to_scratch": ("not_submitted", "not submitted")},
    "build_fails": {r: ("build_failed", "does not build: broken.c:3:") for r in ROUTINES},
    "hangs": {"count_length": ("fault", "does not return within 5 seconds")},
    "calls_outside": {r: ("ok", "ok") for r in ROUTINES},
    # Code run before any check is refused before it runs; the sandbox holds it all the same.
    "writes_outside": {"count_length": ("build_failed", START_CODE.format("escape.c"))},
    "forks_forever": {"count_length": ("build_failed", START_CODE.format("fork.c"))},
    "eats_memory": {"count_length": ("build_failed", START_CODE.format("eat.c"))},
    "system_call": {"count_length": ("fault", "makes a system call (syscall at count_length+0x5)")},
}


def grade(*arguments, env=None):
    env = env or dict(os.environ, ROUTINES_BUILD_FOLDER=os.path.join(WORK, "builds"))
    return subprocess.run([os.path.join(ROOT, "grade.sh"), *arguments], capture_output=True,
                          text=True, env=env, cwd=WORK)


class GradedClass(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.escape = os.path.join(WORK, "escaped")
        if os.path.exists(cls.escape):
            os.remove(cls.escape)
        shutil.rmtree(os.path.join(WORK, "gradescope"), ignore_errors=True)
        env = dict(os.environ, ROUTINES_BUILD_FOLDER=os.path.join(WORK, "builds"),
                   GRADE_TEST_ESCAPE=cls.escape)
        submissions = sorted(os.path.join(CLASS, name) for name in os.listdir(CLASS))
        cls.graded = grade("--json", "grade.json", "--junit", "grade.xml", "--gradescope",
                        "gradescope/{student}.json", "--points", "1,2,3,4,5", *submissions,
                        env=env)
        with open(os.path.join(WORK, "grade.json"), encoding="utf-8") as report:
            cls.report = json.load(report)
        cls.students = {s["name"]: s for s in cls.report["submissions"]}

    def test_grading_ran(self):
        self.assertEqual(self.graded.returncode, 0, self.graded.stderr)

    def test_each_verdict(self):
        for student, routines in EXPECTED.items():
            entries = {e["name"]: e for e in self.students[student]["routines"]}
            for routine, (status, words) in routines.items():
                with self.subTest(student=student, routine=routine):
                    self.assertEqual(entries[routine]["status"], status, entries[routine])
                    self.assertIn(words, entries[routine]["message"])

    def test_the_table(self):
        lines = self.graded.stdout.splitlines()
        self.assertRegex(lines[0], r"^student +count_length +copy_into +upper_to_scratch "
                                   r"+upper_in_place +points$")
        self.assertIn(next(l for l in lines if l.startswith("correct ")).split()[1:],
                      [["✔", "✔", "✔", "✔", "15/15"]])
        self.assertIn("    copy_into FAULT does not write the terminator", self.graded.stdout)
        self.assertIn("count_length ok; calls strlen, outside your files [library_calls.c]",
                      self.graded.stdout)
        self.assertRegex(lines[-1], r"^\d+ submissions, 2 with every routine ok\.")

    def test_the_json_follows_its_schema(self):
        with open(os.path.join(ROOT, "grade", "grade-report.schema.json"), encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
        jsonschema.validate(self.report, schema)

    def test_points_and_calls_outside(self):
        correct, outside = self.students["correct"], self.students["calls_outside"]
        self.assertEqual((correct["score"], correct["max_score"]), (15, 15))
        self.assertEqual(outside["calls_outside"], ["memcpy", "strcpy", "strlen"])
        self.assertEqual(outside["score"], 10)
        self.assertEqual(self.students["not_submitted"]["score"], 2 + 4 + 5)

    def test_junit_as_its_readers_read_it(self):
        suites = {s.name: s for s in junitparser.JUnitXml.fromfile(
            os.path.join(WORK, "grade.xml"))}
        self.assertEqual(set(suites), set(self.students))
        cases = {c.name: c for c in suites["faulty"]}
        self.assertEqual(set(cases), set(ROUTINES) | {"calls nothing outside"})
        failure = cases["copy_into"].result[0]
        self.assertIsInstance(failure, junitparser.Failure)
        self.assertTrue(failure.message.startswith("copy_into FAULT does not write the terminator"))
        self.assertIn("again, alone: ", cases["copy_into"].system_out)
        self.assertEqual(list(suites["correct"])[0].result, [])

    def test_gradescope_results(self):
        with open(os.path.join(WORK, "gradescope", "faulty.json"), encoding="utf-8") as f:
            results = json.load(f)
        self.assertEqual(results["score"], self.students["faulty"]["score"])
        tests = {t["name"]: t for t in results["tests"]}
        self.assertEqual(tests["copy_into"]["status"], "failed")
        self.assertEqual(tests["copy_into"]["max_score"], 2)
        self.assertEqual(tests["calls nothing outside"]["score"], 5)

    def test_the_sandbox_held(self):
        self.assertFalse(os.path.exists(self.escape), "a submission wrote outside its folder")
        left = subprocess.run(["pgrep", "-f", os.path.join(WORK, "builds")],
                              capture_output=True, text=True).stdout
        self.assertEqual(left, "", "processes of the graded submissions outlived the grading")


class CommandLine(unittest.TestCase):
    def test_mistakes_are_said_with_status_2(self):
        for arguments, words in [
            ([], "grade.sh: no submission to grade"),
            (["--frobnicate", CLASS], "grade.sh: no option --frobnicate"),
            (["--points", "1,2", os.path.join(CLASS, "correct")], "--points takes 4 numbers"),
            ([os.path.join(WORK, "nobody")], "is no submission"),
            (["--gradescope", "r.json", os.path.join(CLASS, "correct"),
              os.path.join(CLASS, "faulty")], "{student}"),
        ]:
            with self.subTest(arguments=arguments):
                run = grade(*arguments)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(words, run.stderr)

    def test_help(self):
        run = grade("--help")
        self.assertEqual(run.returncode, 0)
        self.assertTrue(run.stdout.startswith("usage: ./grade.sh "))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
