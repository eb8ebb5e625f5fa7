"""What a grade is made of, and the forms it is shown and written in: the table on the terminal,
JSON (grade/grade-report.schema.json), JUnit XML and Gradescope's results.json."""

import json
import os
import tempfile
import xml.etree.ElementTree as ElementTree

SCHEMA = "https://try-string-routines.invalid/grade-report.schema.json"
SCHEMA_VERSION = 1
# What each status says on a routine's line, before the checker's or the build's words.
PASSED = "ok"


def shown(text):
    """Text as it may be shown in a table or a report: bytes that are not UTF-8 as \\xNN, and
    control and other unprintable characters escaped, so that a student's name or file can
    neither forge a line nor break a report."""
    try:
        data = os.fsencode(text)
    except UnicodeEncodeError:  # a surrogate that no file name's byte stands for
        data = text.encode("utf-8", "surrogatepass")
    text = data.decode("utf-8", "backslashreplace")
    return "".join(c if c.isprintable() else escaped(c) for c in text)


def escaped(character):
    code = ord(character)
    if code < 0x100:
        return f"\\x{code:02x}"
    return f"\\u{code:04x}" if code < 0x10000 else f"\\U{code:08x}"


def score(record, points):
    """Fills in a submission's points: each ok routine its own, and, when counted, those for
    calling nothing outside the files, which only a submission earns whose every routine is ok
    and calls nothing outside, by its objects or at run time."""
    total = 0.0
    for entry, worth in zip(record["routines"], points["routines"]):
        entry["max_points"] = worth
        entry["points"] = worth if entry["status"] == PASSED else 0.0
        total += entry["points"]
    outside = sorted({name for e in record["routines"] for name in e["calls_outside"]})
    record["calls_outside"] = outside
    earned = nothing_outside_missed(record) is None
    record["nothing_outside"] = {
        "ok": earned,
        "max_points": points["nothing_outside"],
        "points": points["nothing_outside"] if earned else 0.0,
    }
    total += record["nothing_outside"]["points"]
    record["score"] = total
    record["max_score"] = sum(points["routines"]) + points["nothing_outside"]


def nothing_outside_missed(submission):
    """Why a submission does not earn the points for calling nothing outside; None when it
    does."""
    submitted = [e for e in submission["routines"] if e["status"] != "not_submitted"]
    if not submitted:
        return "no routine was submitted"
    if submission["calls_outside"]:
        return "calls " + ", ".join(submission["calls_outside"]) + ", outside your files"
    if any(e.get("calls_outside_at_run_time") for e in submitted):
        return "calls outside your files at run time"
    if any(e["status"] != PASSED for e in submitted):
        return "not every routine submitted is ok"
    return None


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
    elif entry.get("calls_outside_at_run_time"):
        words += "; calls outside your files at run time"
    if entry["file"]:
        words += f" [{entry['file']}]"
    return shown(words)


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
            self.stream.write(f"\rgraded {self.done} of {self.count}: {shown(name)[:40]:40}")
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

    def write(line):
        stream.write(shown(line) + "\n")

    width = max([len("student")] + [len(s["name"]) for s in submissions])
    columns = [max(len(name), 1) for name in routines]
    header = "student".ljust(width) + "  " + "  ".join(
        name.ljust(column) for name, column in zip(routines, columns)) + "  points"
    write(header)
    for submission in submissions:
        marks = "  ".join(("✔" if e["status"] == PASSED else "✘").ljust(column)
                          for e, column in zip(submission["routines"], columns))
        row = (submission["name"].ljust(width) + "  " + marks + "  " +
               f"{number(submission['score'])}/{number(submission['max_score'])}")
        write(row)
        failed = [e for e in submission["routines"] if e["status"] != PASSED]
        if submission["build"]["error"]:
            write(" " * (width + 2) + failed[0]["message"])
        else:
            for entry in failed:
                write(" " * (width + 2) + line_of(entry))
        for entry in submission["routines"]:
            if entry["status"] == PASSED and (entry["calls_outside"] or
                                              entry.get("calls_outside_at_run_time")):
                write(" " * (width + 2) + line_of(entry))
        refused = refused_files(submission)
        if refused:
            write(" " * (width + 2) + "ignored: " + refused)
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


# Why a file is ignored that the table need not say: files no one meant to be graded.
UNREMARKABLE = ("not a routine file", "a dotfile", "a Mac archive's folder")


def refused_files(submission):
    """The files of a submission that were not graded for what they are (links, FIFOs, files
    too large...), with why, for its row in the table."""
    reasons = submission.get("ignored_reasons", {})
    return ", ".join(f"{name} ({why})" for name, why in reasons.items()
                     if why not in UNREMARKABLE)


def write_whole(path, text):
    """Writes a report whole or not at all: into a file beside it, renamed over it once
    written, so that a full disk or an interruption never leaves half a report."""
    folder = os.path.dirname(os.path.abspath(path))
    descriptor, temporary = tempfile.mkstemp(dir=folder, prefix="." + os.path.basename(path) + ".")
    try:
        with os.fdopen(descriptor, "wb") as out:
            # A lone surrogate that got this far is written as its escape, not as a broken file.
            out.write(text.encode("utf-8", "backslashreplace"))
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def write_json(grade, path):
    write_whole(path, json.dumps(grade, indent=2, ensure_ascii=False) + "\n")


def details_of(submission, entry):
    lines = [line_of(entry)]
    if entry["again"]:
        lines.append("again, alone: " + entry["again"])
    if submission["build"]["error"]:
        lines.append("the build: " + submission["build"]["error"])
    lines.append("files: " + (", ".join(submission["files"]) or "none"))
    if refused_files(submission):
        lines.append("ignored: " + refused_files(submission))
    return "\n".join(shown(line) for line in lines) + "\n"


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
                ElementTree.SubElement(case, "failure", type="calls_outside",
                                       message=nothing_outside_missed(submission))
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
    write_whole(path, ElementTree.tostring(suites, encoding="unicode", xml_declaration=True) +
                "\n")


FILE_NAME_BYTES = frozenset(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-")


def file_name(name):
    """A name as one file's name that no other name maps to: each byte outside [A-Za-z0-9._-]
    percent-encoded, and a leading dot too, so that it is never hidden, "." or ".."."""
    encoded = "".join(chr(byte) if byte in FILE_NAME_BYTES else f"%{byte:02X}"
                      for byte in os.fsencode(name))
    return "%2E" + encoded[1:] if encoded.startswith(".") else encoded


def write_gradescope(grade, pattern, names):
    """Gradescope's results.json, one submission's: a test per routine with its score. Each
    file is named by the student's name as given (names, in the submissions' order). Gives back
    a line for each file that could not be written."""
    problems = []
    for submission, student in zip(grade["submissions"], names):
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
                "output": shown(nothing_outside_missed(submission) or "") + "\n"
                          if not submission["nothing_outside"]["ok"] else "",
            })
        results = {"score": submission["score"], "tests": tests}
        path = pattern.replace("{student}", file_name(student))
        try:
            os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
            write_whole(path, json.dumps(results, indent=2, ensure_ascii=False) + "\n")
        except OSError as problem:
            problems.append(f"cannot write {shown(path)}: {problem.strerror or problem}")
    return problems
