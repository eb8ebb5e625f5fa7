"""What a grade is made of, and the forms it is shown and written in: the table on the terminal,
JSON (grade/grade-report.schema.json), JUnit XML and Gradescope's results.json."""

import json
import os
import re
import xml.etree.ElementTree as ElementTree

SCHEMA = "https://try-string-routines.invalid/grade-report.schema.json"
SCHEMA_VERSION = 1
# What each status says on a routine's line, before the checker's or the build's words.
PASSED = "ok"


def score(record, points):
    """Fills in a submission's points: each ok routine its own, and, when counted, those for
    calling nothing outside the files."""
    total = 0.0
    for entry, worth in zip(record["routines"], points["routines"]):
        entry["max_points"] = worth
        entry["points"] = worth if entry["status"] == PASSED else 0.0
        total += entry["points"]
    submitted = [e for e in record["routines"] if e["status"] not in ("not_submitted",
                                                                      "build_failed")]
    outside = sorted({name for e in record["routines"] for name in e["calls_outside"]})
    record["calls_outside"] = outside
    record["nothing_outside"] = {
        "ok": bool(submitted) and not outside,
        "max_points": points["nothing_outside"],
        "points": points["nothing_outside"] if submitted and not outside else 0.0,
    }
    total += record["nothing_outside"]["points"]
    record["score"] = total
    record["max_score"] = sum(points["routines"]) + points["nothing_outside"]


def line_of(entry):
    """A routine's line in the checker's words, with what it calls outside the files."""
    if entry["status"] == PASSED:
        words = entry["name"] + " ok"
    elif entry["status"] == "fault":
        words = entry["name"] + " FAULT " + entry["message"]
    else:
        words = entry["name"] + " " + entry["message"]
    if entry["calls_outside"]:
        words += "; calls " + ", ".join(entry["calls_outside"]) + ", outside your files"
    if entry["file"]:
        words += f" [{entry['file']}]"
    return words


def grade_of(records, settings):
    return {
        "$schema": SCHEMA,
        "version": SCHEMA_VERSION,
        "target": settings.target,
        "routines": settings.routines,
        "points": settings.points,
        "submissions": records,
    }


class Progress:
    """How far a long batch has come, on standard error: one line rewritten on a terminal, a
    line each tenth of the batch elsewhere."""

    def __init__(self, count, stream):
        self.count, self.done, self.stream = count, 0, stream
        self.on_terminal = stream.isatty()
        self.step = max(count // 10, 1) if count >= 20 else count + 1

    def advance(self, name):
        self.done += 1
        if self.count < 2:
            return
        if self.on_terminal:
            self.stream.write(f"\rgraded {self.done} of {self.count}: {name[:40]:40}")
        elif self.done % self.step == 0:
            self.stream.write(f"graded {self.done} of {self.count}\n")
        self.stream.flush()

    def end(self):
        if self.on_terminal and self.count > 1:
            self.stream.write("\r" + " " * 72 + "\r")
            self.stream.flush()


def number(value):
    return f"{value:g}"


def print_table(grade, stream):
    """One row per student, a column per routine (✔ or ✘), the points and the first fault of
    each; then a summary."""
    routines = grade["routines"]
    submissions = grade["submissions"]
    width = max([len("student")] + [len(s["name"]) for s in submissions])
    columns = [max(len(name), 1) for name in routines]
    header = "student".ljust(width) + "  " + "  ".join(
        name.ljust(column) for name, column in zip(routines, columns)) + "  points"
    stream.write(header + "\n")
    for submission in submissions:
        marks = "  ".join(("✔" if e["status"] == PASSED else "✘").ljust(column)
                          for e, column in zip(submission["routines"], columns))
        row = (submission["name"].ljust(width) + "  " + marks + "  " +
               f"{number(submission['score'])}/{number(submission['max_score'])}")
        stream.write(row + "\n")
        failed = [e for e in submission["routines"] if e["status"] != PASSED]
        if submission["build"]["error"]:
            stream.write(" " * (width + 2) + failed[0]["message"] + "\n")
        else:
            for entry in failed:
                stream.write(" " * (width + 2) + line_of(entry) + "\n")
        for entry in submission["routines"]:
            if entry["status"] == PASSED and entry["calls_outside"]:
                stream.write(" " * (width + 2) + line_of(entry) + "\n")
    all_ok = sum(all(e["status"] == PASSED for e in s["routines"]) for s in submissions)
    stream.write(f"\n{len(submissions)} submission{'s' if len(submissions) != 1 else ''}, "
                 f"{all_ok} with every routine ok.")
    for index, name in enumerate(routines):
        passed = sum(s["routines"][index]["status"] == PASSED for s in submissions)
        stream.write(f" {name} {passed}/{len(submissions)}.")
    outside = sum(bool(s["calls_outside"]) for s in submissions)
    if outside:
        stream.write(f" {outside} of them call{'s' if outside == 1 else ''} outside the files.")
    stream.write("\n")


def write_json(grade, path):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(grade, out, indent=2, ensure_ascii=False)
        out.write("\n")


def details_of(submission, entry):
    lines = [line_of(entry)]
    if entry["again"]:
        lines.append("again, alone: " + entry["again"])
    if submission["build"]["error"]:
        lines.append("the build: " + submission["build"]["error"])
    lines.append("files: " + (", ".join(submission["files"]) or "none"))
    return "\n".join(lines) + "\n"


def write_junit(grade, path):
    """One testsuite per submission, one testcase per routine (and one for calling nothing
    outside the files, where that counts); a failure's message is the verdict line."""
    suites = ElementTree.Element("testsuites", name="check_routines")
    total_tests = total_failures = 0
    for submission in grade["submissions"]:
        suite = ElementTree.SubElement(suites, "testsuite", name=submission["name"])
        tests = failures = 0
        for entry in submission["routines"]:
            case = ElementTree.SubElement(suite, "testcase", name=entry["name"],
                                          classname=submission["name"],
                                          time=f"{submission['seconds'] / len(submission['routines']):.3f}")
            tests += 1
            if entry["status"] != PASSED:
                failures += 1
                failure = ElementTree.SubElement(case, "failure", message=line_of(entry),
                                                 type=entry["status"])
                failure.text = details_of(submission, entry)
            ElementTree.SubElement(case, "system-out").text = details_of(submission, entry)
        if submission["nothing_outside"]["max_points"]:
            case = ElementTree.SubElement(suite, "testcase", name="calls nothing outside",
                                          classname=submission["name"], time="0")
            tests += 1
            if not submission["nothing_outside"]["ok"]:
                failures += 1
                ElementTree.SubElement(case, "failure", type="calls_outside", message=(
                    "calls " + ", ".join(submission["calls_outside"]) + ", outside your files"
                    if submission["calls_outside"] else "no routine was checked"))
        suite.set("tests", str(tests))
        suite.set("failures", str(failures))
        suite.set("errors", "0")
        suite.set("time", f"{submission['seconds']:.3f}")
        total_tests += tests
        total_failures += failures
    suites.set("tests", str(total_tests))
    suites.set("failures", str(total_failures))
    suites.set("errors", "0")
    ElementTree.indent(suites)
    ElementTree.ElementTree(suites).write(path, encoding="utf-8", xml_declaration=True)


def file_name(student):
    """A student's name as one file's name, whatever the folder was called."""
    name = re.sub(r"[^A-Za-z0-9._-]", "_", student)
    return name if name.strip(".") else "_" + name


def write_gradescope(grade, pattern):
    """Gradescope's results.json, one submission's: a test per routine with its score."""
    for submission in grade["submissions"]:
        tests = []
        for entry in submission["routines"]:
            tests.append({
                "name": entry["name"],
                "score": entry["points"],
                "max_score": entry["max_points"],
                "status": "passed" if entry["status"] == PASSED else "failed",
                "output": details_of(submission, entry),
            })
        if submission["nothing_outside"]["max_points"]:
            tests.append({
                "name": "calls nothing outside",
                "score": submission["nothing_outside"]["points"],
                "max_score": submission["nothing_outside"]["max_points"],
                "status": "passed" if submission["nothing_outside"]["ok"] else "failed",
                "output": ("calls " + ", ".join(submission["calls_outside"]) +
                           ", outside your files\n") if submission["calls_outside"] else "",
            })
        results = {"score": submission["score"], "tests": tests}
        path = pattern.replace("{student}", file_name(submission["name"]))
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        with open(path, "w", encoding="utf-8") as out:
            json.dump(results, out, indent=2, ensure_ascii=False)
            out.write("\n")
