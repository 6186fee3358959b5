#!/usr/bin/env python3
"""check.py [--seeds A-B] [--jobs N] [--rundel PATH] [--keep DIR]: runs every generating action of
rundel on the descriptions that generate.py draws from each seed, and compiles each output that a
run accepts against tests/consumer.

A fault is a run that ends in a signal, a time-out or a status other than 0 and 1; a status 1
without a message or with an output file left; a report of a sanitizer; a status 0 whose text
does not compile; or a matcher that renders an operand into another number of machine operands
than the signature of its conversion says. Each fault is printed with its seed, its action, its
first error and the description cut down to the lines that keep that error. A refusal of a drawn
description is counted, not failed: the share of runs that each action accepted is printed at the
end, and --keep writes the refused descriptions and their messages to DIR, together with the faulty
ones."""

import argparse
import concurrent.futures
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

import consumers
import generate

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[2]
INCLUDE = ROOT / "examples" / "include"
CONSUMER = ROOT / "tests" / "consumer"
TIMEOUT = 60
# Without -w, which would also silence what g++ refuses but can be told to allow, such as narrowing.
FLAGS = ["-std=c++20"]


class Program:
    """The rundel under test, its actions, and the compiler that checks its text."""

    def __init__(self, rundel, compiler):
        self.rundel, self.compiler = rundel, compiler
        text = subprocess.run([rundel, "-help"], capture_output=True, text=True, check=True).stdout
        self.actions = sorted(re.findall(r"^    -gen-(\S+)", text, re.MULTILINE))

    def run(self, action, description, output):
        """The status, the messages and the output of one run; the status is a text for a fault
        of the kind that has no number."""
        output.unlink(missing_ok=True)
        try:
            done = subprocess.run([self.rundel, f"-gen-{action}", "-I", INCLUDE, description, "-o", output],
                                  capture_output=True, timeout=TIMEOUT)
            status = done.returncode if done.returncode >= 0 else f"signal {-done.returncode}"
            messages = done.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired:
            status, messages = f"time-out after {TIMEOUT} s", ""
        return status, messages, output.exists()

    def records(self, description):
        done = subprocess.run([self.rundel, "-I", INCLUDE, description], capture_output=True, timeout=TIMEOUT)
        return consumers.Records(done.stdout.decode(errors="replace"))


SANITIZER = re.compile(r"^.*(?:ERROR: \w+Sanitizer|: runtime error: ).*$", re.MULTILINE)


def run_fault(status, messages, left):
    """What is wrong with a run, short of its text; None for an acceptance or a plain refusal. The
    sanitizers end a run with status 1 too, so their reports are looked for in the messages."""
    if report := SANITIZER.search(messages):
        return f"sanitizer: {report[0]}"
    if status == 1:
        if not messages.strip():
            return "status 1 without a message"
        return "status 1 with an output file left" if left else None
    if status != 0:
        return f"status {status}" if isinstance(status, int) else status
    return None


USER_CLASS = re.compile(r"^  MCK_(\w+), // user defined class ", re.MULTILINE)
ROW = re.compile(r"^  // (Convert__\w+)\n  \{ (.*)CVT_Done \},$", re.MULTILINE)
RENDER = re.compile(r"^    case (CVT_\w+):\n      static_cast<\w+&>\(\*Operands\[\*\(p \+ 1\)\]\)\.\w+\(Inst, (\d+)\);$",
                    re.MULTILINE)


def conversion_fault(text):
    """Where a matcher's conversion makes another number of machine operands of an operand than its
    signature says: the signature is read piece by piece along the steps of its row, and the piece
    of a step that renders is its class, the number its kind makes and the operand's position."""
    classes = "|".join(re.escape(name) for name in ["Reg"] + USER_CLASS.findall(text))
    counts = {kind: count for kind, count in RENDER.findall(text)}
    for signature, steps in ROW.findall(text):
        rest = signature[len("Convert"):]
        for kind in re.findall(r"(CVT_\w+), \d+, ", steps):
            if kind in counts:
                piece = rf"__(?:{classes}){counts[kind]}_\d+"
            elif kind == "CVT_Tied":
                piece = r"__Tie\d+"
            else:
                piece = re.escape("__" + kind[len("CVT_"):])
            if not (found := re.match(piece, rest)):
                return f"the steps {steps.strip()} do not make the operands that {signature} names"
            rest = rest[found.end():]
        if rest:
            return f"the steps {steps.strip()} do not make the operands that {signature} names"
    return None


def text_fault(trial, action):
    """What is wrong with the accepted text of `action` short of compiling it, or None."""
    if action != "asm-matcher":
        return None
    return conversion_fault(trial.output(action).read_text(errors="replace"))


def first_error(compiler_output):
    for line in compiler_output.splitlines():
        if ": error: " in line or ": fatal error: " in line:
            return line
    return compiler_output.strip().splitlines()[0] if compiler_output.strip() else "no message"


def canonical(error, folder):
    """The first error without the folder, so that it can be held against another run's."""
    return error.replace(str(folder) + "/", "")


class Trial:
    """One description in a folder of its own, with the outputs of the actions that one action's
    unit needs."""

    def __init__(self, program, folder, text):
        self.program, self.folder = program, folder
        folder.mkdir(parents=True, exist_ok=True)
        self.description = folder / "description.rdl"
        self.description.write_text(text)
        self.results = {}
        self._records = None

    def output(self, action):
        if action == "attrs":
            (self.folder / "attrs").mkdir(exist_ok=True)
            return self.folder / "attrs" / "FunctionAttributes-attrs.inc"
        return self.folder / f"{action}.inc"

    def run(self, action):
        if action not in self.results:
            self.results[action] = self.program.run(action, self.description, self.output(action))
        return self.results[action]

    def records(self):
        if self._records is None:
            self._records = self.program.records(self.description)
        return self._records

    def file(self, action):
        return "FunctionAttributes-attrs.inc" if action == "attrs" else self.output(action).name

    def compile(self, action, shared):
        """None if the unit of `action` compiles, or cannot be built as an action that it needs
        refused, else the first error."""
        needed = consumers.needs(action)
        if any(self.run(other)[0] != 0 for other in needed):
            return None
        text = consumers.unit(self.records(), {other: self.file(other) for other in needed}, action)
        return self.compile_text(action, text, shared)

    def compile_whole(self, shared):
        """Whether the outputs of all accepted actions but those apart compile in one unit."""
        accepted = {action: self.file(action) for action in consumers.COMPILED - set(consumers.APART)
                    if self.run(action)[0] == 0}
        return self.compile_text("whole", consumers.whole(self.records(), accepted), shared) is None

    def compile_text(self, name, text, shared):
        unit = self.folder / f"{name}.cpp"
        unit.write_text(text)
        attributes = self.folder / "attrs" if name == "attrs" else shared
        done = subprocess.run([self.program.compiler, *FLAGS, "-fsyntax-only", "-I", self.folder,
                               "-I", attributes, "-I", CONSUMER, unit],
                              capture_output=True, text=True, timeout=600)
        return None if done.returncode == 0 else canonical(first_error(done.stderr), self.folder)


def fault_of(program, folder, text, action, shared):
    """The symptom of `action` on `text`, or None."""
    trial = Trial(program, folder, text)
    status, messages, left = trial.run(action)
    symptom = run_fault(status, messages, left)
    if symptom or status != 0:
        return symptom
    if symptom := text_fault(trial, action):
        return symptom
    if action not in consumers.COMPILED:
        return None
    error = trial.compile(action, shared)
    return f"does not compile: {error}" if error else None


def essence(symptom):
    """The symptom without the places in the output, which move as lines are deleted."""
    return symptom and re.sub(r"[\w./-]+:\d+:\d+: ", "", symptom)


def reduce(program, folder, text, action, symptom, shared, budget):
    """Deletes lines, in chunks that halve, while the same symptom remains, for at most `budget`
    seconds."""
    lines = text.splitlines(keepends=True)
    chunk = max(1, len(lines) // 2)
    deadline = time.monotonic() + budget
    while chunk >= 1 and time.monotonic() < deadline:
        start, changed = 0, False
        while start < len(lines) and time.monotonic() < deadline:
            candidate = lines[:start] + lines[start + chunk:]
            if essence(fault_of(program, folder, "".join(candidate), action, shared)) == essence(symptom):
                lines, changed = candidate, True
            else:
                start += chunk
        if not changed:
            chunk //= 2
    return "".join(lines)


def check_seed(program, seed, scratch, shared):
    """The status of each action on one seed's description, its faults and its refusals."""
    text = generate.generate(seed)
    trial = Trial(program, scratch / str(seed), text)
    statuses, faults, refusals = {}, [], []
    # Most descriptions compile as a whole; only those that do not need a unit for each action.
    whole = trial.compile_whole(shared)
    for action in program.actions:
        status, messages, left = trial.run(action)
        statuses[action] = status
        symptom = run_fault(status, messages, left)
        if status == 1 and symptom is None:
            refusals.append((action, messages))
        if not symptom and status == 0:
            symptom = text_fault(trial, action)
        if not symptom and status == 0 and action in consumers.COMPILED and (action in consumers.APART or not whole):
            error = trial.compile(action, shared)
            symptom = f"does not compile: {error}" if error else None
        if symptom:
            faults.append((action, symptom))
    return seed, text, statuses, faults, refusals


def kind_of(action, symptom):
    """Faults of one kind differ only in names and numbers; one reduction serves them all."""
    return action, re.sub(r"‘[^’]*’|'[^']*'|\d+", "#", symptom)


def keep_files(folder, seed, text, faults, refusals):
    kept = pathlib.Path(folder) / f"seed-{seed}"
    kept.mkdir(parents=True, exist_ok=True)
    (kept / "description.rdl").write_text(text)
    for action, messages in refusals:
        (kept / f"{action}.refused").write_text(messages)
    for action, symptom in faults:
        (kept / f"{action}.fault").write_text(symptom + "\n")


def shared_folder(program, scratch):
    """A folder with the precompiled consumer and the example's attributes, which the consumer's
    header includes for the intrinsic tables."""
    folder = scratch / "shared"
    folder.mkdir()
    header = folder / "consumer.h"
    header.write_text("".join(f"#include {name}\n" if name.startswith("<") else f'#include "{name}"\n'
                              for name in consumers.PRECOMPILED))
    subprocess.run([program.compiler, *FLAGS, "-x", "c++-header", "-I", CONSUMER, header, "-o", f"{header}.gch"],
                   check=True)
    status, messages, _ = program.run("attrs", ROOT / "examples" / "attributes" / "FunctionAttributes.rdl",
                                      folder / "FunctionAttributes-attrs.inc")
    if status != 0:
        sys.exit(f"the example's attributes were refused:\n{messages}")
    return folder


def parse_seeds(text):
    """Seeds such as 1-20, or 3,7,10-12."""
    seeds = []
    for part in text.split(","):
        first, _, last = part.partition("-")
        seeds += range(int(first), int(last or first) + 1)
    return seeds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seeds", default="1-20", type=parse_seeds)
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("JOBS") or os.cpu_count()))
    parser.add_argument("--rundel", default=str(ROOT / "build" / "rundel"))
    parser.add_argument("--cxx", default=os.environ.get("CXX", "g++"), help="the compiler")
    parser.add_argument("--keep")
    parser.add_argument("--reduce-seconds", type=float, default=120, help="the time to reduce each kind of fault")
    parser.add_argument("--verbose", action="store_true", help="list the reasons for refusals")
    arguments = parser.parse_args()
    program = Program(os.path.abspath(arguments.rundel), arguments.cxx)

    accepted = {action: 0 for action in program.actions}
    refusals, kinds = {}, {}
    passed = failed = 0
    with tempfile.TemporaryDirectory() as name:
        scratch = pathlib.Path(name)
        shared = shared_folder(program, scratch)
        with concurrent.futures.ThreadPoolExecutor(arguments.jobs) as pool:
            checks = [pool.submit(check_seed, program, seed, scratch, shared) for seed in arguments.seeds]
            for done in concurrent.futures.as_completed(checks):
                seed, text, statuses, faults, refused = done.result()
                for action, status in statuses.items():
                    accepted[action] += status == 0
                for action, messages in refused:
                    reason = re.sub(r"^\S*description.rdl:\d+:\d+: ", "", messages.splitlines()[0])
                    refusals.setdefault((action, reason), []).append(seed)
                if arguments.keep and (faults or refused):
                    keep_files(arguments.keep, seed, text, faults, refused)
                passed += not faults
                failed += bool(faults)
                for action, symptom in faults:
                    kinds.setdefault(kind_of(action, symptom), []).append((seed, symptom, text))
            # One reduction for each kind of fault, from its first seed.
            reductions = {kind: pool.submit(reduce, program, scratch / f"reduce-{number}", found[0][2],
                                            kind[0], found[0][1], shared, arguments.reduce_seconds)
                          for number, (kind, found) in enumerate(sorted(kinds.items()))}
            for kind, found in sorted(kinds.items()):
                action = kind[0]
                for seed, symptom, _ in sorted(found)[:20]:
                    print(f"seed {seed}, -gen-{action}: {symptom}")
                if len(found) > 20:
                    print(f"... and {len(found) - 20} more seeds with this kind of fault")
                print(f"--- reduced input of seed {found[0][0]}\n{reductions[kind].result()}---", flush=True)
    total = len(arguments.seeds)
    if arguments.verbose:
        for (action, reason), seeds in sorted(refusals.items()):
            print(f"refused by -gen-{action} for seeds {' '.join(map(str, seeds[:8]))}: {reason}")
    print("accepted: " + ", ".join(f"{action} {100 * count // max(total, 1)}%" for action, count in accepted.items()))
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
