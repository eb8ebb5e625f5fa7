#!/usr/bin/env python3
"""What each routine's code reaches outside the objects given, for ./check.sh to say on the
routine's line: `calls_outside.py OBJDUMP OBJECT...` prints `routine: symbol, symbol` for each
routine of the list that the objects define and whose code refers to something outside them."""

import os
import subprocess
import sys

import grade


def main():
    objdump, objects = sys.argv[1], sys.argv[2:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    def run(*words):
        return subprocess.run([objdump, *words], capture_output=True, text=True).stdout

    for routine, (_, outside) in grade.reach(run, objects, grade.routine_names(root)).items():
        if outside:
            print(f"{routine}: {', '.join(outside)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
