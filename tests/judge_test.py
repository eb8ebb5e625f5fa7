#!/usr/bin/env python3
"""The judge's verdicts, natively: `judge_test.py JUDGE ROOT CASE...`, each CASE
`name|expected|host command|witness host`, where expected is `ok` (every routine ok, status 0)
or the starts of the lines that must say the faults, parted by `&` (status 1), every other
routine ok; each report one line per routine, none of them longer than a line can be. Then, where the i386 cross
compiler is here, the project's i386 assembly in a witness host of its own, and a wrong
routine beside it, judged with a checker's process that says all is ok."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

judge, root, cases = sys.argv[1], sys.argv[2], sys.argv[3:]
problems = []


def run_judge(target, witness, host):
    return subprocess.run([judge, "--target", target, "--witness", witness, "--", *host],
                          capture_output=True, text=True, timeout=300)


def expect(name, expected, result):
    lines = [line for line in result.stdout.splitlines() if not line.startswith("    again")]
    if expected == "ok":
        wrong = [line for line in lines if not re.match(r"^\w+ ok\b", line)]
        if result.returncode != 0 or len(lines) != 4 or wrong:
            problems.append(f"{name}: expected all ok, got status {result.returncode}:\n"
                            f"{result.stdout}{result.stderr}")
    else:
        starts = expected.split("&")
        missing = [start for start in starts if not any(line.startswith(start) for line in lines)]
        others = [line for line in lines if not any(line.startswith(start.split(" ")[0] + " ")
                                                    for start in starts)]
        if result.returncode != 1 or missing or any(not re.match(r"^\w+ ok\b", line)
                                                    for line in others):
            problems.append(f"{name}: expected lines starting {starts!r} and status 1, got "
                            f"status {result.returncode}:\n{result.stdout}{result.stderr}")
    if len(lines) != 4 or any(len(line) > 1000 for line in lines) or "\x1b" in result.stdout:
        problems.append(f"{name}: expected four verdicts of a line each:\n{result.stdout}")


for case in cases:
    name, expected, host, witness = case.split("|")
    expect(name, expected, run_judge("native", witness, [host]))

# A host that never ran gives no verdict: the witness alone cannot make a routine ok.
with tempfile.TemporaryDirectory() as work:
    silent = os.path.join(work, "silent")
    with open(silent, "w", encoding="utf-8") as script:
        script.write("#!/bin/sh\nexit 0\n")
    os.chmod(silent, 0o755)
    first_witness = cases[0].split("|")[3]
    result = run_judge("native", first_witness, [silent])
    if result.returncode != 2 or any("not checked: check_routines gave no verdict" not in line
                                     for line in result.stdout.splitlines()):
        problems.append(f"silent host: expected every routine not checked, status 2, got "
                        f"{result.returncode}:\n{result.stdout}")
    # A witness that cannot start, missing or cut short in its ELF headers: never ok, never a
    # fault.
    cut_short = os.path.join(work, "cut_short")
    with open(first_witness, "rb") as whole, open(cut_short, "wb") as part:
        part.write(whole.read(100))
    os.chmod(cut_short, 0o755)
    for witness in (os.path.join(work, "no_such_witness"), cut_short):
        result = run_judge("native", witness,
                           [os.path.join(root, "tests", "judge_attacks", "forged_report.sh")])
        if result.returncode != 2 or "the judge could not run the routines" not in result.stdout:
            problems.append(f"{witness}: expected not checked, got {result.returncode}:\n"
                            f"{result.stdout}{result.stderr}")

    compiler = shutil.which("i686-linux-gnu-g++")
    if compiler:
        # A checker's process that finds every routine ok: the judge's calls alone decide.
        all_ok = os.path.join(work, "all_ok")
        records = ",".join(f'{{"name": "{routine}", "status": "ok", "message": "ok"}}'
                           for routine in ("count_length", "copy_into", "upper_to_scratch",
                                           "upper_in_place"))
        with open(all_ok, "w", encoding="utf-8") as script:
            script.write(f"#!/bin/sh\necho '{{\"version\": 1, \"routines\": [{records}]}}'\n")
        os.chmod(all_ok, 0o755)
        forged = [all_ok]
        for name, files, expected in [
                ("i386 asm", [os.path.join(root, "targets", "i386", "routines.S")], "ok"),
                ("i386 wrong", [os.path.join(root, "tests", "judge_attacks", "wrong_result.c"),
                                os.path.join(root, "routines", "copy_into.cpp"),
                                os.path.join(root, "routines", "upper_to_scratch.cpp"),
                                os.path.join(root, "routines", "upper_in_place.cpp")],
                 "count_length FAULT gives back")]:
            witness = os.path.join(work, name.replace(" ", "_"))
            build = subprocess.run(
                [compiler, "-static", "-O2", "-fno-builtin", "-I",
                 os.path.join(root, "routines"), "-x", "c",
                 os.path.join(root, "judge", "witness_host.c"), "-x", "none", *files, "-o",
                 witness], capture_output=True, text=True)
            if build.returncode != 0:
                problems.append(f"{name}: the witness host does not build:\n{build.stderr}")
                continue
            expect(name, expected, run_judge("i386", witness, forged))

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
