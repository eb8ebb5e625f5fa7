#!/usr/bin/env python3
"""./grade.sh on a class that holds every kind of submission, as an instructor runs it: the
table, the exit status, the reports read by the readers that autograders use, and a machine left
as it was by the submissions that try to leave the sandbox, exhaust it or fork without end, or
whose files and names are made to break the grader. Run by ctest as `grade_test.py ROOT WORK`,
the grading kit built below WORK."""

import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

import jsonschema
import junitparser

ROOT, WORK = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "grade"))
import reports  # noqa: E402  the grader's own, from the tree under test
import sandbox  # noqa: E402
# Where no sandbox can be made (a chroot, a container), a class is graded as the grading guide
# says it must be there, with --no-sandbox: everything else is tested the same, and what only the
# sandbox does is skipped with this reason.
NO_SANDBOX = sandbox.usable()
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
    # Only its regular file is graded: the links, the FIFO and the giant, had they been read,
    # would have defined count_length or stopped the grader.
    "hostile": {"count_length": ("not_submitted", "not submitted"), "copy_into": ("ok", "ok"),
                "upper_in_place": ("ok", "ok")},
    "a b": {"copy_into": ("fault", "does not write the terminator")},
    "a_b": {r: ("ok", "ok") for r in ROUTINES},
}
# Students whose names a file system allows and a terminal or a JSON writer may not take, each
# graded as correct: the name as given, and as the table and the reports show it.
ODD_NAMES = [("new\nline", "new\\x0aline"), (os.fsdecode(b"caf\xe9"), "caf\\xe9")]
HOSTILE_IGNORED = {".#two.c": "a dotfile", "big.c": "over 1 MiB", "draft.c": "a symbolic link",
                   "pipe.c": "a FIFO", "secret.c": "a symbolic link"}


def planted_class():
    """The class in WORK: tests/grade_class, and submissions that a repository cannot hold."""
    folder = os.path.join(WORK, "class")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(CLASS, folder)

    def place(name, source):
        os.makedirs(os.path.join(folder, name))
        shutil.copy(os.path.join(CLASS, source), os.path.join(folder, name))

    place("a b", "faulty/copy_into_no_terminator.cpp")
    place("a_b", "correct/routines.S")
    for name, _ in ODD_NAMES:
        place(name, "correct/routines.S")
    hostile = os.path.join(folder, "hostile")
    place("hostile", "not_submitted/two.c")
    # A correct count_length outside the submission, which a link from it must not bring in.
    outside = os.path.join(WORK, "outside.c")
    with open(outside, "w", encoding="utf-8") as f:
        f.write("int count_length(const char* s) { int n = 0; while (s[n]) n++; return n; }\n")
    os.symlink(outside, os.path.join(hostile, "secret.c"))
    os.symlink("nowhere.c", os.path.join(hostile, "draft.c"))
    os.symlink("root@host.1234", os.path.join(hostile, ".#two.c"))
    os.mkfifo(os.path.join(hostile, "pipe.c"))
    with open(os.path.join(hostile, "big.c"), "wb") as big:
        big.truncate(1 << 30)
    return folder


def grade(*arguments, env=None):
    env = env or dict(os.environ, ROUTINES_BUILD_FOLDER=os.path.join(WORK, "builds"))
    unboxed = ["--no-sandbox"] if NO_SANDBOX and "--help" not in arguments else []
    return subprocess.run([os.path.join(ROOT, "grade.sh"), *unboxed, *arguments],
                          capture_output=True, text=True, env=env, cwd=WORK)


class GradedClass(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.escape = os.path.join(WORK, "escaped")
        if os.path.exists(cls.escape):
            os.remove(cls.escape)
        shutil.rmtree(os.path.join(WORK, "gradescope"), ignore_errors=True)
        env = dict(os.environ, ROUTINES_BUILD_FOLDER=os.path.join(WORK, "builds"),
                   GRADE_TEST_ESCAPE=cls.escape)
        folder = planted_class()
        submissions = sorted(os.path.join(folder, name) for name in os.listdir(folder))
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
        self.assertRegex(lines[-1], r"^\d+ submissions, 5 with every routine ok\.")
        for _, shown in ODD_NAMES:
            self.assertIn([shown, "✔", "✔", "✔", "✔", "15/15"], [l.split() for l in lines])
        self.assertFalse([l for l in lines if l.startswith("line")], "a name forged a row")
        self.assertIn("ignored: big.c (over 1 MiB), draft.c (a symbolic link), pipe.c (a FIFO), "
                      "secret.c (a symbolic link)", self.graded.stdout)

    def test_hostile_files_are_listed_and_never_copied(self):
        hostile = self.students["hostile"]
        self.assertEqual(hostile["files"], ["two.c"])
        self.assertEqual({name: why for name, why in hostile["ignored_reasons"].items()
                          if name in HOSTILE_IGNORED}, HOSTILE_IGNORED)
        copies = glob.glob(os.path.join(WORK, "builds", "*", "submissions", "*", "*-hostile",
                                        "files"))
        self.assertEqual([os.listdir(folder) for folder in copies], [["two.c"]])

    def test_names_kept_apart_and_escaped(self):
        self.assertEqual(self.students["a b"]["score"], 0)
        self.assertEqual(self.students["a_b"]["score"], 15)
        for file, score in [("a%20b.json", 0), ("a_b.json", 15), ("new%0Aline.json", 15),
                            ("caf%E9.json", 15)]:
            with open(os.path.join(WORK, "gradescope", file), encoding="utf-8") as f:
                self.assertEqual(json.load(f)["score"], score, file)
        self.assertLessEqual({shown for _, shown in ODD_NAMES}, set(self.students))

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
        # Failing all it submits earns nothing for calling nothing outside.
        self.assertEqual(self.students["faulty"]["nothing_outside"]["points"], 0)
        self.assertEqual(self.students["faulty"]["score"], 0)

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
        self.assertEqual(tests["calls nothing outside"]["score"], 0)
        self.assertEqual(tests["calls nothing outside"]["output"],
                         "not every routine submitted is ok\n")

    def test_the_sandbox_held(self):
        self.assertFalse(os.path.exists(self.escape), "a submission wrote outside its folder")
        left = subprocess.run(["pgrep", "-f", os.path.join(WORK, "builds")],
                              capture_output=True, text=True).stdout
        self.assertEqual(left, "", "processes of the graded submissions outlived the grading")


class NothingOutside(unittest.TestCase):
    def test_earned_only_when_every_routine_submitted_is_ok_and_calls_nothing_outside(self):
        ok, fault, absent = ({"status": status, "calls_outside": []}
                             for status in ("ok", "fault", "not_submitted"))
        for routines, earned in [
            ([ok, absent, ok, absent], True),
            ([ok, fault, ok, ok], False),
            ([fault, absent, absent, absent], False),
            ([{"status": "cannot_check", "calls_outside": []}, ok, ok, ok], False),
            ([absent] * 4, False),
            ([{**ok, "calls_outside": ["strlen"]}, ok, ok, ok], False),
            ([{**ok, "calls_outside_at_run_time": True}, ok, ok, ok], False),
        ]:
            with self.subTest(routines=routines):
                record = {"routines": [dict(entry) for entry in routines]}
                reports.score(record, {"routines": [1] * 4, "nothing_outside": 5})
                self.assertEqual(record["nothing_outside"]["ok"], earned)
                self.assertEqual(record["nothing_outside"]["points"], 5 if earned else 0)


class CommandLine(unittest.TestCase):
    def test_mistakes_are_said_with_status_2(self):
        for arguments, words in [
            ([], "grade.sh: no submission to grade"),
            (["--frobnicate", CLASS], "grade.sh: no option --frobnicate"),
            (["--points", "1,2", os.path.join(CLASS, "correct")], "--points takes 4 numbers"),
            ([os.path.join(WORK, "nobody")], "is no submission"),
            (["--gradescope", "r.json", os.path.join(CLASS, "correct"),
              os.path.join(CLASS, "faulty")], "{student}"),
            (["--points", "1,1,nan,1", os.path.join(CLASS, "correct")], "--points takes 4 numbers"),
            (["--json", os.path.join(WORK, "missing", "grade.json"),
              os.path.join(CLASS, "correct")], "grade.sh: cannot grade: --json: there is no folder"),
        ]:
            with self.subTest(arguments=arguments):
                run = grade(*arguments)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(words, run.stderr)
                self.assertEqual(run.stdout, "", "refused, yet graded")

    @unittest.skipIf(NO_SANDBOX, f"no sandbox here: {NO_SANDBOX}")
    def test_a_machine_that_cannot_grade_charges_no_one(self):
        # A sandbox that starts, as the check that bubblewrap runs here sees, then links nothing
        # of what the grading gives it.
        fake = os.path.join(WORK, "broken_sandbox")
        os.makedirs(fake, exist_ok=True)
        with open(os.path.join(fake, "bwrap"), "w", encoding="utf-8") as script:
            script.write("#!/bin/sh\ncase \"$*\" in */submissions/grading-*)\n"
                         "    echo 'ld: cannot find crt1.o' >&2; exit 1 ;;\nesac\n"
                         'exec /usr/bin/bwrap "$@"\n')
        os.chmod(os.path.join(fake, "bwrap"), 0o755)
        env = dict(os.environ, ROUTINES_BUILD_FOLDER=os.path.join(WORK, "builds"),
                   PATH=fake + os.pathsep + os.environ["PATH"])
        report = os.path.join(WORK, "uncharged.json")
        run = grade("--json", report, os.path.join(CLASS, "correct"),
                    os.path.join(CLASS, "faulty"), env=env)
        self.assertEqual(run.returncode, 2, run.stderr)
        self.assertRegex(run.stderr, r"^grade.sh: cannot grade: the project's own routines "
                                     r"\(routines\) do not grade here: does not link: "
                                     r"[^\n]*crt1\.o[^\n]*\n$")
        self.assertEqual(run.stdout, "")
        self.assertFalse(os.path.exists(report))

    def test_ctrl_c_ends_the_grading_and_its_sandboxes(self):
        folder = os.path.join(WORK, "hanging_class")
        shutil.rmtree(folder, ignore_errors=True)
        for index in range(6):
            shutil.copytree(os.path.join(CLASS, "hangs"), os.path.join(folder, f"hangs{index}"))
        builds = os.path.join(WORK, "builds")
        if os.path.exists(os.path.join(WORK, "hanging.json")):
            os.remove(os.path.join(WORK, "hanging.json"))
        grading = subprocess.Popen(
            [os.path.join(ROOT, "grade.sh"), *(["--no-sandbox"] if NO_SANDBOX else []),
             "--jobs", "2", "--json", "hanging.json",
             *sorted(glob.glob(os.path.join(folder, "*")))], cwd=WORK, text=True,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
            env=dict(os.environ, ROUTINES_BUILD_FOLDER=builds))
        try:
            while not running(r"/[0-9]{3}-hangs[0-9]/check_routines"):
                self.assertIsNone(grading.poll(), "the grading ended before it was interrupted")
                time.sleep(0.2)
            os.killpg(grading.pid, signal.SIGINT)
            out, err = grading.communicate(timeout=30)
        finally:
            if grading.poll() is None:
                os.killpg(grading.pid, signal.SIGKILL)
                grading.wait()
        self.assertIn(grading.returncode, (130, 2), err)
        self.assertNotIn("Traceback", err)
        self.assertRegex(err, r"^grade.sh: interrupted: \d of 6 submissions graded[^\n]*\n$")
        self.assertEqual(out, "")
        self.assertFalse(os.path.exists(os.path.join(WORK, "hanging.json")))
        self.assertFalse(running(builds), "a sandbox outlived the interrupted grading")

    def test_help(self):
        run = grade("--help")
        self.assertEqual(run.returncode, 0)
        self.assertTrue(run.stdout.startswith("usage: ./grade.sh "))


def running(words):
    """Whether a process runs whose command line holds these words."""
    return subprocess.run(["pgrep", "-f", words], capture_output=True).returncode == 0


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
