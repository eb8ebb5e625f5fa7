#!/usr/bin/env python3
"""The grader's scan for system calls, on each target's own instruction for one, assembled by
that target's cross tools where they are installed: it must find each, name it where it lies,
and take no literal pool for one. Run by ctest as `system_call_scan_test.py ROOT WORK`."""

import os
import shutil
import subprocess
import sys
import unittest

ROOT, WORK = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(ROOT, "grade"))
import grade  # noqa: E402

# For each target's folder: what the scan must say of each routine of its planted file.
EXPECTED = {
    "x86_64_sysv": {"count_length": ("syscall", 5)},
    "i386": {"count_length": ("int $0x80", 5), "copy_into": ("sysenter", 5)},
    "aarch64": {"count_length": ("svc #0x0", 4)},
    "riscv64": {"count_length": ("ecall", 4)},
    "arm32": {"count_length": ("svc 0x00000000", 4), "copy_into": None},
    "mips32": {"count_length": ("syscall", 4)},
    "m68k": {"count_length": ("trap #0", 2)},
}


def toolchain_of(folder):
    """The cross triplet of the target whose folder this is, from the table of targets."""
    with open(os.path.join(ROOT, "targets", "targets.txt"), encoding="utf-8") as table:
        for row in table:
            fields = row.split()
            if row.startswith("#") or len(fields) < 4 or fields[1] != folder:
                continue
            return "" if fields[3] == "-" else fields[3] + "-"
    return None


class SystemCallScan(unittest.TestCase):
    def test_each_targets_instruction(self):
        os.makedirs(WORK, exist_ok=True)
        for folder, routines in EXPECTED.items():
            prefix = toolchain_of(folder)
            with self.subTest(target=folder):
                if prefix is None or not shutil.which(prefix + "gcc"):
                    self.skipTest(f"no tools for {folder} here")
                obj = os.path.join(WORK, folder + ".o")
                subprocess.run([prefix + "gcc", "-c", os.path.join(ROOT, "tests", "system_calls",
                                                                   folder + ".S"), "-o", obj],
                               check=True)
                objdump = lambda *words: subprocess.run(  # noqa: E731
                    [prefix + "objdump", *words], capture_output=True, text=True).stdout
                reached = grade.reach(objdump, [obj], list(routines))
                found = grade.system_calls(objdump, [obj])
                for routine, expected in routines.items():
                    where = grade.system_call_in(routine, reached, found)
                    self.assertEqual(where and (where[0], where[2]), expected, routine)
                    if where:
                        self.assertEqual(where[1], routine)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
