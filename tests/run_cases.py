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

# A sanitizer's report must not pass for an ordinary error, whose status is 1.
os.environ.update(ASAN_OPTIONS="exitcode=99", UBSAN_OPTIONS="exitcode=99:print_stacktrace=1")


@dataclasses.dataclass
class Case:
    title: str = ""
    line: int = 0
    settings: dict = dataclasses.field(default_factory=lambda: {"status": "0"})
    sections: dict = dataclasses.field(default_factory=lambda: {"stderr": []})

    def text(self, section):
        text = "\n".join(self.sections[section]).rstrip("\n")
        return text + "\n" if text else ""


def read_table(path):
    """Returns the cases of a table; each starts as a copy of what precedes the first."""
    defaults = case = Case()
    cases, section = [], None
    for number, line in enumerate(path.read_bytes().decode(ENCODING).split("\n"), 1):
        if line.startswith("=== "):
            case, section = copy.deepcopy(defaults), None
            case.title, case.line = line[4:], number
            cases.append(case)
        elif line.startswith("--- "):
            section = case.sections[line[4:]] = []
        elif section is not None:
            section.append(line)
        elif setting := re.fullmatch(r"(run|status): (.*)", line):
            case.settings[setting[1]] = setting[2]
        elif line and not line.startswith("#"):
            sys.exit(f"{path}:{number}: expected a setting, a comment or a section")
    return cases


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


def run(case, rundel):
    """Runs one case in a folder of its own and yields what went wrong."""
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        (folder / "examples").symlink_to(ROOT / "examples")
        for file in case.sections.keys() - {"stdout", "stderr"}:
            (folder / file).parent.mkdir(parents=True, exist_ok=True)
            (folder / file).write_text(case.text(file), ENCODING)
        result = subprocess.run(
            ["bash", "-o", "pipefail", "-c", case.settings["run"]],
            cwd=folder,
            env=os.environ | {"PATH": f"{rundel.parent}{os.pathsep}{os.environ['PATH']}"},
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=TIME_LIMIT,
        )
    if result.returncode != int(case.settings["status"]):
        yield f"status {result.returncode}, expected {case.settings['status']}"
    for stream in ("stdout", "stderr"):
        actual = getattr(result, stream).decode(ENCODING)
        if stream in case.sections and not matches(case.text(stream), actual):
            expected = case.text(stream).split("\n")
            diff = difflib.unified_diff(expected, actual.split("\n"), "expected", stream, lineterm="")
            yield "\n".join(list(diff)[:200])


def main():
    rundel = pathlib.Path(sys.argv[1]).resolve()
    passed = failed = 0
    for path in map(pathlib.Path, sys.argv[2:]):
        os.environ["TABLE_DIR"] = str(path.resolve().parent)
        for case in read_table(path):
            if faults := list(run(case, rundel)):
                print(f"{path}:{case.line}: FAILED: {case.title}", *faults, sep="\n")
                failed += 1
            else:
                passed += 1
    print(f"{passed} passed, {failed} failed")
    return 0 if passed and not failed else 1


if __name__ == "__main__":
    sys.exit(main())
