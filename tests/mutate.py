#!/usr/bin/env python3
"""mutate.py RUNDEL: checks that runs on damaged descriptions always end in an orderly way.

A mutant is made from its number alone, so `--first N --count 1 --keep DIR` makes it again.
"""

import argparse
import collections
import functools
import multiprocessing
import os
import pathlib
import random
import re
import subprocess
import sys
import tempfile

from run_cases import ENCODING, INPUT, ROOT, SANITIZERS, read_shared_files, read_table

TIME_LIMIT = 60  # Seconds; only there to end a hang.
ACTION = re.compile(r"(?<!\S)-(?:gen-[a-z-]+|print-(?:records|enums|sets))")
LONG_LOOP = re.compile(r"foreach \w+ = [\d-]*\d{4}")
TOKEN = re.compile(r'\[\{.*?\}\]|"(?:\\.|[^"\\\n])*"|//[^\n]*|[-!$]?\w+|\S', re.DOTALL)
NUMBERS = [0, 1, -1, 2, 3, 7, 32, 64, 65, 127, 128, 255, 256, 65535, 65536]
NUMBERS += [2**31, -(2**31), 2**32, 2**63 - 1, -(2**63)]
STRINGS = ["", " ", "$", "$a", "${", "{|", "\\\\", "%s", "a,,b", "!", "$a = $a", "'\\\"", "x" * 200]


def flatten(text, files):
    """Replaces includes by their text, so that the base classes get damaged too."""

    def expand(include):
        return flatten(files.get(include[1].split("/")[-1], ""), files)

    return re.sub(r'\binclude "(.*?)"', expand, text)


@functools.cache
def find_sources():
    """Returns the examples and the test inputs, each with the actions that it was written for."""
    files = {path.name: path.read_text(ENCODING) for path in sorted(ROOT.glob("examples/*/*.rdl"))}
    examples, inputs = [], []
    for text in files.values():
        if actions := ACTION.findall(" ".join(re.findall(r"//   rundel .*", text))):
            examples.append((flatten(text, files), actions))
    for table in sorted(ROOT.glob("tests/cases/**/*.cases")):
        shared_files = files | read_shared_files(table)
        for case in read_table(table):
            actions, text = ACTION.findall(case.settings["run"]), case.files().get(INPUT)
            if actions and text and not LONG_LOOP.search(text):
                inputs.append((flatten(text, shared_files | case.files()), actions))
    return examples, inputs


@functools.cache
def list_actions(rundel):
    text = subprocess.check_output([rundel, "-help"], text=True)
    return sorted(re.findall(r"(?m)^    (-(?:gen|print)-\S+)", text))


class Source:
    """A description as lines of tokens, with what is known about the records that it defines."""

    def __init__(self, rundel, text):
        self.lines = []
        for line in re.findall(r"(?:\[\{.*?\}\]|[^\n])+", text, re.DOTALL):
            if tokens := [token for token in TOKEN.findall(line) if not token.startswith("//")]:
                self.lines.append(tokens)
        self.followers = collections.defaultdict(list)
        for line in self.lines:
            for before, token in zip(line, line[1:]):
                self.followers[before].append(token)

        self.fields = {}  # Def -> its fields, as (type, name).
        self.values = collections.defaultdict(set)  # By field name, and by type.
        dump = subprocess.run([rundel], input=text, capture_output=True, encoding=ENCODING).stdout
        for name, bases, body in re.findall(r"(?ms)^def (\w+) \{([^\n]*)(.*?)^\}", dump):
            fields = re.findall(r"(?m)^  (?:field )?(\S+) (\w+) = (.*);$", body)
            self.fields[name] = [(kind, field) for kind, field, _ in fields]
            for kind, field, value in fields:
                self.values[kind].add(value)
                self.values[field].add(value)
            for base in bases.split()[1:]:
                self.values[base].add(name)

    def any_value(self, rng, kind):
        if kind.startswith("list<"):
            elements = [self.any_value(rng, kind[5:-1]) for _ in range(rng.choice([0, 1, 1, 2, 3]))]
            return f"[{', '.join(elements)}]"
        if kind in ("int", "bit") or kind.startswith("bits<"):
            return str(rng.choice(NUMBERS if kind == "int" else NUMBERS[:2]))
        if kind == "string" and rng.random() < 0.5:
            return f'"{rng.choice(STRINGS)}"'
        return rng.choice(sorted(self.values[kind]) or ["?"])

    def mutate(self, rng):
        lines = [list(line) for line in self.lines]
        for _ in range(rng.choice([1, 1, 1, 2, 3])):
            # The base classes come first and are the same everywhere, so favour the end.
            row = len(lines) - 1 - int(rng.random() ** 4 * len(lines))
            damages = self.move_lines, self.move_tokens, self.replace_value, self.override
            [damage] = rng.choices(damages, weights=[1, 1, 5, 5])
            if lines and lines[row]:
                damage(rng, lines, row)
        return "".join(" ".join(line) + "\n" for line in lines)

    @staticmethod
    def move_lines(rng, items, at):
        other = rng.randrange(max(at - 3, 0), min(at + 4, len(items)))
        match rng.choice(["drop", "swap", "repeat"]):
            case "drop":
                del items[at]
            case "swap":
                items[at], items[other] = items[other], items[at]
            case "repeat":
                items.insert(at, items[at])

    def move_tokens(self, rng, lines, row):
        self.move_lines(rng, lines[row], rng.randrange(len(lines[row])))

    def replace_value(self, rng, lines, row):
        line = lines[row]
        places = [at for at in range(1, len(line)) if line[at - 1] in "=,<[("]
        places = [at for at in places if line[at][0] not in "[({"]
        if not places:
            return
        at = rng.choice(places)
        kind = "int" if line[at].isdigit() else "string" if line[at][0] == '"' else "dag"
        values = ["?", "[]", self.any_value(rng, kind), self.any_value(rng, kind)]
        values += [rng.choice(self.followers[before] or ["?"]) for before in (line[at - 1], "def")]
        line[at] = rng.choice([*values, f"{line[at]}, {line[at]}"])

    def override(self, rng, lines, row):
        """Gives a field of the nearest def above another value that suits its type."""
        for line in reversed(lines[: row + 1]):
            if len(line) > 1 and line[0] == "def" and self.fields.get(line[1]):
                kind, field = rng.choice(self.fields[line[1]])
                values = ["?", self.any_value(rng, kind), self.any_value(rng, kind)]
                value = rng.choice([*values, rng.choice(sorted(self.values[field]))])
                if line[-1] == "}":
                    line.insert(-1, f"let {field} = {value};")
                else:
                    line.insert(0, f"let {field} = {value} in")
                return


load = functools.cache(Source)


def find_fault(rundel, action, text, folder):
    """Runs one action and returns what was wrong with the way it ended, if anything."""
    source, output = folder / "mutant.rdl", folder / "mutant.out"
    source.write_text(text, ENCODING)
    command = [rundel, action, "-class=Instruction", source.name, "-o", output.name]

    def run():
        return subprocess.run(command, cwd=folder, capture_output=True, timeout=TIME_LIMIT)

    try:
        result = run()
    except subprocess.TimeoutExpired:
        return "did not end"
    errors = result.stderr.decode(ENCODING)
    if result.returncode == 1:
        return "left its output" if output.exists() else None if errors else "failed in silence"
    if result.returncode != 0:
        return f"ended with {result.returncode}\n{errors[-3000:]}"
    first = result.stderr, output.read_bytes()
    second = run().stderr, output.read_bytes()
    return None if first == second else "is not repeatable"


def try_mutant(options, number):
    rng = random.Random(number)
    text, own_actions = rng.choice(rng.choice(find_sources()))
    action = rng.choice(own_actions if rng.random() < 0.4 else list_actions(options.rundel))
    mutant = load(options.rundel, text).mutate(rng)
    with tempfile.TemporaryDirectory() as folder:
        fault = find_fault(options.rundel, action, mutant, pathlib.Path(folder))
    if fault and options.keep:
        (options.keep / f"{number}{action}.rdl").write_text(mutant, ENCODING)
    return fault and f"mutant {number}: {action} {fault}"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("rundel", type=lambda path: pathlib.Path(path).resolve())
    parser.add_argument("--first", type=int, default=0, help="the number of the first mutant")
    parser.add_argument("--count", type=int, default=600)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--keep", type=pathlib.Path, help="a folder for mutants that show a fault")
    options = parser.parse_args()
    os.environ.update(SANITIZERS)

    numbers = range(options.first, options.first + options.count)
    failed = 0
    with multiprocessing.Pool(options.jobs) as pool:
        reports = pool.imap_unordered(functools.partial(try_mutant, options), numbers, chunksize=10)
        for report in filter(None, reports):
            print(report, flush=True)
            failed += 1
    print(f"{len(numbers) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
