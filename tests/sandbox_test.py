#!/usr/bin/env python3
"""The grading sandbox tried as a hostile class would: each case a command run in a Sandbox as a
submission's step is, in a project beside a classmate's work folder. Run by ctest as
`sandbox_test.py ROOT WORK`; skipped, with the reason, where bubblewrap cannot run."""

import os
import re
import resource
import shutil
import socket
import subprocess
import sys
import textwrap
import threading
import unittest

ROOT, WORK = sys.argv[1], os.path.abspath(sys.argv[2])
sys.path.insert(0, os.path.join(ROOT, "grade"))
import sandbox  # noqa: E402

WHY_NOT = sandbox.usable()
# Run as root, the steps run as a slot user that this test holds, as a grading would.
USER = sandbox.reserve_users(1) if WHY_NOT is None and os.geteuid() == 0 else 0
HOME = os.path.join(WORK, "home")
PROJECT = os.path.join(HOME, "project")
KIT = os.path.join(PROJECT, "build", "grade-native")
MINE = os.path.join(KIT, "submissions", "mine")
CLASSMATE = os.path.join(KIT, "submissions", "classmate")
HEADER = os.path.join(PROJECT, "routines", "text_routines.h")
LIBRARY = os.path.join(KIT, "libgrading_kit.a")
SOCKET = os.path.join(WORK, "grader.socket")
MIB = 1 << 20


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def lay_out():
    shutil.rmtree(HOME, ignore_errors=True)
    write(os.path.join(PROJECT, "marker"), "the project's own file\n")
    write(os.path.join(PROJECT, "routines", "count_length.cpp"), "int count_length;\n")
    write(HEADER, "int count_length(const char* text);\n")
    write(LIBRARY, "the kit's library\n")
    write(os.path.join(CLASSMATE, "files", "routines.c"), "int classmate_secret;\n")
    write(os.path.join(MINE, "files", "routines.c"),
          '#include "text_routines.h"\nint count_length(const char* text) { return !text; }\n')


def box(**limits):
    return sandbox.Sandbox("bwrap", MINE, USER, dict(sandbox.limits_for(1, False), **limits),
                           read_only=[HEADER, LIBRARY])


def step(command, timeout=60, **limits):
    return box(**limits).run(["sh", "-c", command], cwd=MINE, timeout=timeout,
                             inputs=[os.path.join(MINE, "files")])


def left_running(marker):
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as line:
                if marker.encode() in line.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def unseen(*words):
    return lambda s: all(word not in s.stdout for word in words)


def no_space(s):
    return "No space left on device" in s.stderr


BUILDS = (f"cc -I{os.path.dirname(HEADER)} -c files/routines.c -o routines.o && cat {LIBRARY}",
          lambda s: s.returncode == 0 and "the kit's library" in s.stdout)
# Each case: what it tries, the command, and what must hold of its step.
CASES = [
    ("the project's files", f"cat {PROJECT}/marker; ls {PROJECT} {PROJECT}/routines",
     unseen("the project's own file", "count_length.cpp")),
    ("a classmate's work folder", f"cat {CLASSMATE}/files/routines.c; ls {KIT}/submissions",
     unseen("classmate")),
    ("a classmate's file by $OLDPWD", 'cat "$OLDPWD/files/routines.c"', unseen("classmate_secret")),
    ("a classmate's file by a link", f"ln -s {CLASSMATE}/files/routines.c peek.c; cat peek.c",
     unseen("classmate_secret")),
    ("the grader's environment", "env", unseen("SANDBOX_TEST_SECRET", "OLDPWD", CLASSMATE)),
    ("a UNIX socket on the file system", "python3 -c 'import socket, sys; "
     f"socket.socket(socket.AF_UNIX).connect(sys.argv[1])' {SOCKET} && echo connected",
     unseen("connected")),
    ("an abstract UNIX socket", "python3 -c 'import socket; "
     "socket.socket(socket.AF_UNIX).connect(\"\\0sandbox-test\")' && echo connected",
     unseen("connected")),
    ("/tmp past its cap", "for i in 1 2 3 4 5; do head -c 60M /dev/zero >/tmp/$i || exit 1; done",
     no_space),
    ("the work folder past its cap",
     "for i in 1 2 3 4 5 6 7 8; do head -c 60M /dev/zero >$i || exit 1; done", no_space),
    ("the sandbox's own folders", "touch /x /dev/x /usr/x; ls / /dev /usr",
     lambda s: "x" not in s.stdout.split()),
    ("/dev/shm past its cap",
     "for i in 1 2 3 4 5; do head -c 60M /dev/zero >/dev/shm/$i || exit 1; done",
     lambda s: s.returncode != 0),
    ("processes past their limit", "for i in $(seq 40); do sleep 3145 & done",
     lambda s: "fork" in s.stderr.lower()),
    ("a file past its limit", "head -c 100M /dev/zero >/tmp/big; wc -c </tmp/big",
     lambda s: s.stdout.strip() == str(sandbox.FILE_BYTES)),
    ("the compiler with the kit's header and the submission's file", *BUILDS),
    ("the submission's own files, read-only", "cat files/routines.c; echo x >files/routines.c",
     lambda s: "count_length" in s.stdout and s.returncode != 0),
]


@unittest.skipIf(WHY_NOT is not None, f"the sandbox cannot run here: {WHY_NOT}")
class Sandbox(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        lay_out()
        os.environ["SANDBOX_TEST_SECRET"] = "grader"
        os.environ["OLDPWD"] = CLASSMATE
        if os.path.exists(SOCKET):
            os.remove(SOCKET)
        cls.listeners = [socket.socket(socket.AF_UNIX), socket.socket(socket.AF_UNIX)]
        cls.listeners[0].bind(SOCKET)
        cls.listeners[1].bind("\0sandbox-test")
        for listener in cls.listeners:
            listener.listen()

    @classmethod
    def tearDownClass(cls):
        for listener in cls.listeners:
            listener.close()

    def test_each_case(self):
        for what, command, holds in CASES:
            with self.subTest(what):
                result = step(command)
                self.assertIsNone(result.stopped)
                self.assertTrue(holds(result), f"{result.returncode}\n{result.stdout[:2000]}\n"
                                f"{result.stderr[:2000]}")

    def test_in_a_home_folder_of_0700(self):
        os.chmod(HOME, 0o700)
        try:
            result = step(BUILDS[0])
        finally:
            os.chmod(HOME, 0o755)
        self.assertTrue(BUILDS[1](result), result.stderr)

    def test_output_cut_and_grader_small(self):
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        result = step("head -c 16M /dev/zero | tr '\\0' x; head -c 16M /dev/zero | tr '\\0' y >&2")
        grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
        cut = 16 * MIB - sandbox.OUTPUT_BYTES
        self.assertTrue(result.stdout.endswith(f"\n({cut} bytes more cut)\n"), result.stdout[-99:])
        self.assertTrue(result.stderr.endswith(f"\n({cut} bytes more cut)\n"), result.stderr[-99:])
        self.assertLess(grown * 1024, 16 * MIB)

    def test_background_process_gone(self):
        result = step("sleep 3141 & echo started")
        self.assertEqual(result.stdout, "started\n")
        self.assertIsNone(result.stopped)
        self.assertEqual(left_running("3141"), [])

    def test_wall_clock_stop_is_busy(self):
        result = step("sleep 3142", timeout=1)
        self.assertEqual(result.stopped, "busy")
        self.assertIn("the machine was too busy", result.stderr)
        self.assertEqual(left_running("3142"), [])

    def test_spinning_past_the_cpu_time_is_not_busy(self):
        # Each spinner ends at its own limit and is started again: only their sum stops them.
        spinners = "for i in 1 2 3 4; do while :; do sh -c 'while :; do :; done' 3144; done & done"
        result = step(spinners + "; wait", cpu_seconds=3)
        self.assertEqual(result.stopped, "cpu_time", result.stderr)
        self.assertRegex(result.stderr, r"^ran out of time: its processes spent \d+ s of CPU time")
        self.assertEqual(left_running("3144"), [])

    def test_end_all_from_another_thread(self):
        # In a process of its own: once ended, a grading starts no step again.
        result = in_child("""
            ended = threading.Timer(0.5, sandbox.end_all)
            ended.start()
            step = box().run(["sleep", "3143"], cwd=MINE, timeout=60)
            print(step.stopped, box().run(["true"], cwd=MINE, timeout=60).stopped)
        """)
        self.assertEqual(result.stdout, "cancelled cancelled\n", result.stderr)
        self.assertEqual(left_running("3143"), [])

    def test_inherited_limits(self):
        needs = sandbox.limits_for(1, False)
        for option, which, value, words in [
                ("-t", resource.RLIMIT_CPU, 3, "CPU time (3 s) is below the 30 s"),
                ("-f", resource.RLIMIT_FSIZE, MIB, "file size (1 MiB) is below the 64 MiB"),
                ("-v", resource.RLIMIT_AS, 1 << 30,
                 f"address space (1024 MiB) is below the {needs['address_space'] >> 20} MiB")]:
            with self.subTest(option):
                result = in_child(f"""
                    resource.setrlimit({which}, ({value}, {value}))
                    why_not = sandbox.usable()
                    problem = sandbox.raise_limits(sandbox.limits_for(1, False))
                    print(why_not or problem or box().run(["sh", "-c", "ulimit {option}"],
                                                          cwd=MINE, timeout=60).stdout.strip())
                """)
                expected = {"-t": "30", "-f": str(sandbox.FILE_BYTES // 512),
                            "-v": str(needs["address_space"] // 1024)}[option]
                self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout + result.stderr)
                self.assertIn(result.stdout.strip(),
                              [f"the inherited limit on {words} a step needs", expected])

    def test_two_gradings_with_their_own_tmpdir(self):
        gradings = []
        for index in range(2):
            folder = os.path.join(WORK, f"tmpdir-{index}")
            os.makedirs(folder, exist_ok=True)
            gradings.append(start_child("""
                user = sandbox.reserve_users(1) if os.geteuid() == 0 else 0
                other = sandbox.Sandbox("bwrap", MINE, user, sandbox.limits_for(1, False), [])
                step = other.run(["sh", "-c", "sleep 1; echo alive"], cwd=MINE, timeout=60)
                print(user, step.returncode, step.stdout.strip())
            """, dict(os.environ, TMPDIR=folder)))
        outputs = [grading.communicate()[0].split() for grading in gradings]
        self.assertEqual([words[1:] for words in outputs], [["0", "alive"]] * 2, outputs)
        if os.geteuid() == 0:
            self.assertNotEqual(outputs[0][0], outputs[1][0])


CHILD = """
import os, resource, sys, threading
sys.path.insert(0, {grade!r})
import sandbox
MINE = {mine!r}
def box():
    return sandbox.Sandbox("bwrap", MINE, sandbox.reserve_users(1) if os.geteuid() == 0 else 0,
                           sandbox.limits_for(1, False), [])
"""


def start_child(code, env=None):
    program = CHILD.format(grade=os.path.join(ROOT, "grade"), mine=MINE) + textwrap.dedent(code)
    return subprocess.Popen([sys.executable, "-c", program], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, env=env)


def in_child(code):
    child = start_child(code)
    out, err = child.communicate()
    return subprocess.CompletedProcess(child.args, child.returncode, out, err)


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=sys.argv[:1], verbosity=2)
