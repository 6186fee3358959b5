#!/usr/bin/env python3
"""run_cases.py RUNDEL TABLE...: runs tables of command-line cases; README.md gives the format."""

import copy
import dataclasses
import difflib
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
TIME_LIMIT = 120  # Seconds; only there to end a hang.
ENCODING = "latin-1"  # Every byte stands for itself.
INPUT, OUTPUT = "input.rdl", "out.inc"
STREAMS = "stdout", "stderr"

# A sanitizer's report must not pass for an ordinary error, whose status is 1.
SANITIZERS = {"ASAN_OPTIONS": "exitcode=99", "UBSAN_OPTIONS": "exitcode=99:print_stacktrace=1"}

# What surrounds a message: includers, the quoted source with its caret, and the final count.
TRIMMINGS = re.compile(r"^(Included from .*|.*\n *\^|rundel: \d+ errors\.|)\n", re.MULTILINE)
MESSAGE = re.compile(r"(?:\S+ )?\b(?:error|warning|note):.*\n")


@dataclasses.dataclass
class Section:
    line: int = 0
    lines: list = dataclasses.field(default_factory=list)

    def text(self):
        text = "\n".join(self.lines).rstrip("\n")
        return text + "\n" if text else ""


@dataclasses.dataclass
class Case:
    title: str = ""
    line: int = 0
    settings: dict = dataclasses.field(default_factory=lambda: {"status": "0", "prelude": ""})
    sections: dict = dataclasses.field(default_factory=lambda: {"stderr": Section()})

    def files(self):
        files = {name: part.text() for name, part in self.sections.items() if name not in STREAMS}
        if prelude := self.settings["prelude"]:
            files[INPUT] = prelude + "\n" + files.get(INPUT, "")
        return files

    def status(self):
        return int(self.settings["status"])

    def comparisons(self, streams):
        """Yields pairs of an expected and an actual text."""
        for name in STREAMS:
            if name in self.sections:
                yield self.sections[name].text(), streams[name]


@dataclasses.dataclass
class Row(Case):
    """A case whose input ends with one row of a table, and which expects what stands below it."""

    source: list = dataclasses.field(default_factory=list)
    expected: str = ""
    only_messages: bool = True

    def add(self, line):
        if caret := re.fullmatch(r"( *)\^ (warning: |note: )?(.*)", line):
            number = self.files()[INPUT].count("\n") + 1
            kind = caret[2] or "error: "
            self.expected += f"{INPUT}:{number}:{len(caret[1]) + 1}: {kind}{caret[3]}\n"
        elif line.startswith("> "):
            self.expected += line[2:] + "\n"
            self.only_messages = False
        else:
            self.source.append(line)

    def files(self):
        files = super().files()
        return files | {INPUT: files.get(INPUT, "") + "\n".join(self.source)}

    def status(self):
        return int("error:" in self.expected)

    def comparisons(self, streams):
        text = TRIMMINGS.sub("", streams["stderr"] + streams["stdout"])
        yield self.expected, "".join(MESSAGE.findall(text)) if self.only_messages else text


def split_rows(case):
    """Returns the rows of a case, or else the case itself."""
    table = case.sections.pop("rows", None)
    if not table:
        return [case]
    rows = []
    for number, line in enumerate(table.lines, table.line + 1):
        if not line or line.startswith("# "):
            continue
        if not line.startswith((" ", "^ ", "> ")):
            rows.append(Row(case.title, number, case.settings, case.sections))
        rows[-1].add(line)
    return rows


def read_table(path):
    """Returns the cases of a table; each starts as a copy of what precedes the first."""
    defaults = case = Case()
    cases, section, name = [], None, None
    for number, line in enumerate(path.read_bytes().decode(ENCODING).split("\n"), 1):
        if line.startswith("=== "):
            case, section, name = copy.deepcopy(defaults), None, None
            case.title, case.line = line[4:], number
            cases.append(case)
        elif line.startswith("--- "):
            section = case.sections[line[4:]] = Section(number)
        elif section:
            section.lines.append(line)
        elif setting := re.fullmatch(r"(run|status|prelude): ?(.*)", line):
            name = setting[1]
            case.settings[name] = setting[2]
        elif name and line.startswith(" "):
            case.settings[name] += "\n" + line
        elif line and not line.startswith("#"):
            sys.exit(f"{path}:{number}: expected a setting, a comment or a section")
    return [row for case in cases for row in split_rows(case)]


def read_shared_files(table):
    """Returns the texts, by name, of the files that lie beside a table."""
    paths = sorted([*table.parent.glob("*.rdl"), *table.parent.glob("*.py")])
    return {path.name: path.read_text(ENCODING) for path in paths}


def matches(expected, actual):
    """Compares two texts; a line "..." stands for any lines, "[...]" for any text in a line."""
    actual = actual.rstrip("\n") + "\n" if actual else ""
    pieces = re.split(r"(?m)^\.\.\.\n", expected)
    position = 0
    for index, piece in enumerate(pieces):
        pattern = ".*".join(map(re.escape, piece.split("[...]")))
        pattern = (r"\A" if index == 0 else "^") + pattern
        if index == len(pieces) - 1:
            pattern += r"\Z"
        found = re.compile(pattern, re.MULTILINE).search(actual, position)
        if not found:
            return False
        position = found.end()
    return True


def execute(command, files, rundel):
    """Runs a command in a new folder; returns its status, streams and whether it left output."""
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        (folder / "examples").symlink_to(ROOT / "examples")
        for file, text in files.items():
            (folder / file).parent.mkdir(parents=True, exist_ok=True)
            (folder / file).write_text(text, ENCODING)
        path = f"{rundel.parent}{os.pathsep}{os.environ['PATH']}"
        result = subprocess.run(
            ["bash", "-o", "pipefail", "-c", command],
            cwd=folder,
            env=os.environ | SANITIZERS | {"PATH": path},
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=TIME_LIMIT,
        )
        streams = {name: getattr(result, name).decode(ENCODING) for name in STREAMS}
        return result.returncode, streams, (folder / OUTPUT).exists()


def find_faults(case, shared_files, rundel):
    files = shared_files | case.files()
    status, streams, left_output = execute(case.settings["run"], files, rundel)
    if status != case.status():
        yield f"status {status}, expected {case.status()}"
    if status != 0 and left_output:
        yield f"the run failed but left {OUTPUT}"
    for expected, actual in case.comparisons(streams):
        if not matches(expected, actual):
            texts = expected.split("\n"), actual.split("\n")
            diff = difflib.unified_diff(*texts, "expected", "actual", lineterm="")
            yield "\n".join(list(diff)[:200])


def main():
    rundel = pathlib.Path(sys.argv[1]).resolve()
    passed = failed = 0
    for table in map(pathlib.Path, sys.argv[2:]):
        shared_files = read_shared_files(table)
        for case in read_table(table):
            if faults := list(find_faults(case, shared_files, rundel)):
                print(f"{table}:{case.line}: FAILED: {case.title}", *faults, sep="\n")
                failed += 1
            else:
                passed += 1
    print(f"{passed} passed, {failed} failed")
    return 0 if passed and not failed else 1


if __name__ == "__main__":
    sys.exit(main())
