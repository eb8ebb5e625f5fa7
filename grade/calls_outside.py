#!/usr/bin/env python3
"""What each routine's code reaches outside the objects given, for ./check.sh to say on the
routine's line: `calls_outside.py OBJDUMP OBJECT...` prints `routine: symbol, symbol` for each
routine of the list that the objects define and whose code refers to something outside them,
and `routine system call: WORDS` for each whose code holds a system-call instruction, in the
words the grader gives it: such a routine is never run, by either command."""

import os
import subprocess
import sys

import grade


def main():
    objdump, objects = sys.argv[1], sys.argv[2:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    def run(*words):
        return subprocess.run([objdump, *words], capture_output=True, text=True).stdout

    reached = grade.reach(run, objects, grade.routine_names(root))
    asks_system = grade.system_calls(run, objects)
    for routine, (_, outside) in reached.items():
        if outside:
            print(f"{routine}: {', '.join(outside)}")
        found = grade.system_call_in(routine, reached, asks_system)
        if found:
            print(f"{routine} system call: {grade.system_call_words(*found)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
