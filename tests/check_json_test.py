#!/usr/bin/env python3
"""check_routines --json against its own text report: the same routines, statuses, words, calls
to make again and files, the input a fault names as the words name it, and the same exit status.
Run as `check_json_test.py [--emulator WORD|WORD...] PROGRAM...`, each program a check_routines
(on the project's routines, or on planted faults)."""

import json
import re
import subprocess
import sys

arguments = sys.argv[1:]
emulator = []
if arguments[:1] == ["--emulator"]:
    emulator = [word for word in arguments[1].split("|") if word]
    arguments = arguments[2:]

LINE = re.compile(r"^(\w+) (ok|FAULT (.*)|(not submitted: .*|not checked: .*))$")
ORIGIN = re.compile(r"^(.*) \[([^\]]*)\]$")
INPUT = re.compile(r'(?:input|text) "((?:[^"\\]|\\.)*)" \(((?:[0-9a-f]{2} )*[0-9a-f]{2}, )?(\d+) bytes?\)')
STATUSES = {"ok": "ok", "FAULT": "fault", "not submitted": "not_submitted", "not checked": "cannot_check"}
problems = []


def expect(condition, what):
    if not condition:
        problems.append(what)


def from_text(output):
    """The text report's records: name, status, message, origin, again."""
    records = []
    for line in output.splitlines():
        if line.startswith("    again, alone: "):
            records[-1]["again"] = line[len("    again, alone: "):]
            continue
        origin = None
        if (found := ORIGIN.match(line)) is not None:
            line, origin = found.group(1), found.group(2)
        found = LINE.match(line)
        expect(found is not None, f"a line not of a routine: {line!r}")
        if found is None:
            continue
        words = line[len(found.group(1)) + 1:]
        status = next(s for prefix, s in STATUSES.items() if words.startswith(prefix))
        message = found.group(3) if status == "fault" else words
        records.append({"name": found.group(1), "status": status, "message": message,
                        "origin": origin, "again": None})
    return records


for program in arguments:
    text = subprocess.run(emulator + [program], capture_output=True, text=True)
    as_json = subprocess.run(emulator + [program, "--json"], capture_output=True, text=True)
    expect(text.returncode == as_json.returncode,
           f"{program}: exit status {text.returncode} as text, {as_json.returncode} as JSON")
    try:
        document = json.loads(as_json.stdout)
    except ValueError as error:
        problems.append(f"{program}: not JSON ({error}): {as_json.stdout!r}")
        continue
    expect(document.get("version") == 1, f"{program}: version {document.get('version')!r}")
    records = document.get("routines", [])
    expected = from_text(text.stdout)
    expect(len(records) == len(expected), f"{program}: {len(records)} records, {len(expected)} lines")
    for record, line in zip(records, expected):
        where = f"{program}: {line['name']}"
        expect(set(record) == {"name", "status", "message", "input", "again", "file"},
               f"{where}: fields {sorted(record)}")
        for field in ("name", "status", "message", "again"):
            expect(record.get(field) == line[field],
                   f"{where}: {field} {record.get(field)!r}, the text says {line[field]!r}")
        is_file = line["origin"] is not None and not line["origin"].startswith("the project's ")
        expect(record.get("file") == (line["origin"] if is_file else None),
               f"{where}: file {record.get('file')!r}, origin {line['origin']!r}")
        named = INPUT.search(line["message"]) if line["status"] == "fault" else None
        if named is None:
            expect(record.get("input") is None, f"{where}: an input where the words name none")
            continue
        shown, hexes, count = named.group(1), (named.group(2) or "").rstrip(", "), int(named.group(3))
        given = record.get("input") or {}
        expect(given == {"text": shown, "bytes": hexes, "length": count},
               f"{where}: input {given!r}, the words name {shown!r} ({hexes}, {count})")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
