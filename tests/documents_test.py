#!/usr/bin/env python3
"""Every command the documents show, run as a reader would run it, and each guide's file to
start from, shown as it is. Run by ctest as `documents_test.py ROOT WORK` (the commands), or
`documents_test.py --texts ROOT` (what needs no build: each guide's file to start from as
docs/skeletons holds it, and the README's table of targets as targets/targets.txt has it).

The documents are README.md and docs/*.md. A fenced block marked `sh` holds commands, one a line
(a line ending in a backslash goes on); blocks marked otherwise (`text`, `asm`, `bat`) are never
run. Each command runs from the project's root with builds below WORK: ROUTINES_BUILD_FOLDER is
WORK/build, and a path starting `build/` in a command is taken from there. `mine.S`, the file a
reader would write, is the skeleton of the command's target (docs/skeletons/<folder>.S).
./run.sh gets a pseudo-terminal, a line and the key q; ./debug.sh gets gdb's `continue`."""

import os
import pty
import re
import select
import shutil
import subprocess
import sys
import time

# What is not run here, and what runs it instead.
SKIPPED = [
    (r"^\./test\.sh$",
     "the whole suite, which runs this test: .ci/run runs it first"),
    (r"^\./test\.sh --target ",
     "a target's whole suite, its skeleton's check.skeleton among it: .ci/run runs every "
     "target's ./test.sh --target NAME and ./test.sh --target NAME asm"),
    (r"^\./run\.sh --target windows",
     "the program under wine: the terminal tests of ./test.sh --target windows run it on a "
     "pseudo-terminal (.ci/run)"),
    (r"^\.ci/static-analysis ",
     "needs the sanitize, fuzz, bench, windows and test-asm builds: the last line of .ci/run"),
    (r"^(cmake --preset fuzz|mkdir -p build/corpus|build/fuzz/fuzz/fuzz_key_decoder -max_total_time)",
     "an hour-long campaign: .ci/run builds the same fuzz targets and runs each for 30 s "
     "(.ci/fuzz 30)"),
]
SCRIPTS = ("./run.sh", "./check.sh", "./debug.sh", "./grade.sh", "./bench.sh")
LINE = "ciao"
KEY = "q"
# What a command must give when not status 0 and any output; the first pattern that matches the
# command decides.
EXPECTED = [
    (r"^\./check\.sh .*tests/faulty/", 1, r"copy_into FAULT does not write the terminator"),
    (r"^\./run\.sh", ord(KEY), r"La stringa in maiuscolo risulta: CIAO"),
    (r"^\./debug\.sh .*copy_into 0$", 0, r"Breakpoint \d+, .*copy_into"),
    (r"objdump .*<copy_into>:", 0, r"<copy_into>:"),
    (r"^\./grade\.sh --points", 0, r"^correct +(✔ +){4}11/11\n(.*\n)*calls_outside +(✔ +){4}10/11$"),
    (r"^bench/count_instructions\.sh", 0, r"try_string_routines: \d+ instructions\n/bin/true: \d+ instructions"),
    (r"^\./check\.sh", 0, r"^count_length ok .*\n(.*\n)*upper_in_place ok"),
]


def documents(root):
    names = ["README.md"] + sorted("docs/" + name for name in os.listdir(os.path.join(root, "docs"))
                                   if name.endswith(".md"))
    return [(name, open(os.path.join(root, name), encoding="utf-8").read()) for name in names]


def blocks(text):
    """Each fenced block as (its mark, its text)."""
    return re.findall(r"^```(\w*)\n(.*?)^```$", text, flags=re.S | re.M)


def commands(text):
    for mark, body in blocks(text):
        if mark != "sh":
            continue
        for command in re.sub(r"\\\n\s*", "", body).splitlines():
            if command.strip():
                yield command.strip()


def targets(root):
    """Each target's name, folder, triplet and whether it is this machine's, from the table."""
    machine = f"{os.uname().sysname}/{os.uname().machine}"
    found = {}
    with open(os.path.join(root, "targets", "targets.txt"), encoding="utf-8") as table:
        for row in table:
            if row.startswith("#") or not row.strip():
                continue
            name, folder, built_for, triplet = row.split()[:4]
            found[name] = (folder, triplet, re.search(built_for, machine) is not None)
    native = [name for name, (_, _, here) in found.items() if here]
    if native:
        found["native"] = found[native[0]]
    return found


def target_of(command):
    """The target a script's command names; any other command is this machine's."""
    m = re.search(r"--target[ =](\S+)", command)
    return m.group(1) if m and command.startswith(SCRIPTS) else "native"


def skeletons(root):
    """The guides whose skeleton block is not their skeleton file, byte for byte."""
    wrong = []
    for name, text in documents(root):
        m = re.search(r"^```sh\n\./check\.sh .*?(docs/skeletons/\S+\.S)\n```\n\n```asm\n(.*?)^```$",
                      text, flags=re.S | re.M)
        if not name.startswith("docs/guide-"):
            continue
        if not m:
            wrong.append(f"{name}: no `./check.sh ... docs/skeletons/<folder>.S` block followed by "
                         "an asm block")
            continue
        with open(os.path.join(root, m.group(1)), encoding="utf-8", newline="") as skeleton:
            if skeleton.read() != m.group(2):
                wrong.append(f"{name}: its asm block differs from {m.group(1)}")
    return wrong


def table_rows(root):
    """The README's rows of the targets table whose convention is not the one
    targets/targets.txt gives the target (which --help prints too)."""
    conventions = {}
    with open(os.path.join(root, "targets", "targets.txt"), encoding="utf-8") as table:
        for row in table:
            if not row.startswith("#") and row.strip():
                words = row.split()
                conventions[words[0]] = " ".join(words[6:])
    here = targets(root)
    wrong = []
    readme = open(os.path.join(root, "README.md"), encoding="utf-8").read()
    for name, convention in re.findall(r"^\| `([\w-]+)` \| ([^|]+) \| `\./check\.sh", readme, re.M):
        if name == "native":
            rows = [row for row, (folder, _, _) in here.items()
                    if row != "native" and folder == here.get("native", ("",))[0]]
            name = rows[0] if rows else name
        if name in conventions and convention.strip() != conventions[name]:
            wrong.append(f"README.md: the row of {name} says {convention.strip()!r}, "
                         f"targets/targets.txt {conventions[name]!r}")
    return wrong


def on_terminal(words, cwd, env, timeout):
    """Runs a command on a pseudo-terminal: types the line when asked for it and the key once
    the last message is out; gives its status and what the terminal showed."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execvpe(words[0], words, env)
    shown, typed_line, typed_key = b"", False, False
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            try:
                chunk = os.read(fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            shown += chunk
        if not typed_line and b"Fornisci la stringa:" in shown:
            os.write(fd, (LINE + "\n").encode())
            typed_line = True
        if typed_line and not typed_key and b"(funzione semplificata)" in shown:
            os.write(fd, KEY.encode())
            typed_key = True
    else:
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), shown.decode(errors="replace")


def sandbox_missing(root):
    """Why the grading sandbox cannot run here, or None."""
    sys.path.insert(0, os.path.join(root, "grade"))
    import sandbox  # pylint: disable=import-outside-toplevel
    return sandbox.usable()


def run(command, root, work, table):
    """Runs one command; gives what is wrong with it, or why it was skipped, or None."""
    for pattern, why in SKIPPED:
        if re.search(pattern, command):
            return "skipped", why
    target = target_of(command)
    if target not in table:
        return "skipped", f"no target {target} in targets/targets.txt yet"
    folder, triplet, _ = table[target]
    tool = command.split()[0]
    for other, (_, other_triplet, _) in table.items():
        if tool.startswith(other_triplet + "-") and shutil.which(tool) is None:
            target, triplet = other, other_triplet
    if target != "native" and shutil.which(f"{triplet}-gcc") is None:
        return "skipped", (f"{triplet}-gcc is not installed here; .ci/run installs every "
                           "target's packages, so CI runs it")
    if command.startswith("bench/count_instructions.sh") and shutil.which("valgrind") is None:
        return "skipped", "valgrind is not installed here; .ci/run installs it, so CI runs it"
    line = command.replace("mine.S", f"docs/skeletons/{folder}.S")
    # Where no sandbox can be made (a chroot, a container), a grading runs as the grading guide
    # says it must there: without the sandbox, everything else the same.
    if line.startswith("./grade.sh ") and sandbox_missing(root):
        line = "./grade.sh --no-sandbox " + line[len("./grade.sh "):]
    line = re.sub(r"(?<![\w/.~-])build/", os.path.join(work, "build") + "/", line)
    line = line.replace("~/.local", os.path.join(work, "prefix"))
    env = dict(os.environ, ROUTINES_BUILD_FOLDER=os.path.join(work, "build"))
    if line.startswith("./run.sh") and "--help" not in line:
        status, output = on_terminal(["sh", "-c", line], root, env, 600)
    else:
        gdb_input = "continue\n" if line.startswith("./debug.sh") else None
        result = subprocess.run(["sh", "-c", line], cwd=root, env=env, input=gdb_input,
                                stdin=None if gdb_input else subprocess.DEVNULL,
                                capture_output=True, text=True, errors="replace", timeout=900)
        status, output = result.returncode, result.stdout + result.stderr
    expected_status, expected_words = 0, None
    for pattern, wanted_status, words in EXPECTED:
        if re.search(pattern, command):
            expected_status, expected_words = wanted_status, words
            break
    if status != expected_status or (expected_words and not re.search(expected_words, output, re.M)):
        shown = "\n".join("    " + row for row in output.splitlines()[-30:])
        return "failed", (f"status {status}, expected {expected_status}"
                          + (f", and output matching {expected_words!r}" if expected_words else "")
                          + f"; ran: {line}\n{shown}")
    return None


def main():
    if sys.argv[1] == "--texts":
        wrong = skeletons(sys.argv[2]) + table_rows(sys.argv[2])
        for problem in wrong:
            print("FAILED:", problem)
        return 1 if wrong else 0
    root, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "build"))
    table = targets(root)
    failures = 0
    for name, text in documents(root):
        for command in commands(text):
            started = time.monotonic()
            outcome = run(command, root, work, table)
            if outcome is None:
                print(f"ok      {name}: {command} ({time.monotonic() - started:.0f} s)")
            elif outcome[0] == "skipped":
                print(f"skipped {name}: {command}: {outcome[1]}")
            else:
                failures += 1
                print(f"FAILED  {name}: {command} ({time.monotonic() - started:.0f} s): {outcome[1]}")
    wrong = skeletons(root) + table_rows(root)
    for problem in wrong:
        print("FAILED:", problem)
    return 1 if failures or wrong else 0


if __name__ == "__main__":
    sys.exit(main())
