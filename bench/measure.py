#!/usr/bin/env python3
"""measure.py [--instructions [--jobs=N]] RUNDEL [ACTION...]: a table of the actions' times, or of
the instructions they execute, on a small and a large target. With --instructions, a second table
gives the instructions of each action on each of the project's examples."""

import concurrent.futures
import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"
INCLUDE = EXAMPLES / "include"
SMALL, LARGE = 5_000, 20_000
ROUNDS = 7
PARSE_ONLY = "-print-enums"


def list_actions(rundel):
    text = subprocess.run([rundel, "-help"], capture_output=True, text=True, check=True).stdout
    return sorted(re.findall(r"^    (-(?:gen|print)-\S+)", text, re.MULTILINE))


def run(rundel, action, description):
    """Returns the seconds and the peak megabytes of one run."""
    command = [rundel, action, "-class=Instruction", "-I", INCLUDE, description, "-o", os.devnull]
    start = time.perf_counter()
    _, status, usage = os.wait4(os.posix_spawn(rundel, command, os.environ), 0)
    if status != 0:
        sys.exit(f"{action} failed")
    return time.perf_counter() - start, usage.ru_maxrss / 1024


def count_instructions(rundel, action, description, on_failure="exit"):
    """Returns the instructions that one run executes, as counted by callgrind. A run that fails
    ends the script, or with `on_failure` "count" is counted all the same, or with "none" gives
    None. The count hardly depends on the machine's load, so it can be compared across runs where
    times cannot."""
    with tempfile.TemporaryDirectory() as folder:
        profile = pathlib.Path(folder) / "profile"
        command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}",
                   rundel, action, "-class=Instruction", "-I", INCLUDE, "-I", description.parent,
                   description, "-o", os.devnull]
        if subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            if on_failure == "exit":
                sys.exit(f"{action} failed")
            if on_failure == "none":
                return None
        totals = re.search(r"^(?:summary|totals): (\d+)", profile.read_text(), re.MULTILINE)
        return int(totals.group(1))


def generate(file, count):
    generator = pathlib.Path(__file__).with_name("description.py")
    subprocess.run([sys.executable, generator, str(count)], stdout=file, check=True)
    file.flush()


def measure(rundel, actions, count):
    """Returns the medians by action. The actions take turns, so a busy spell hits them alike."""
    with tempfile.NamedTemporaryFile("w", suffix=".rdl") as file:
        generate(file, count)
        rounds = [{each: run(rundel, each, file.name) for each in actions} for _ in range(ROUNDS)]
    return {
        action: [statistics.median(figures) for figures in zip(*(each[action] for each in rounds))]
        for action in actions
    }


def examples():
    """The top description of each example: the one that no other in its folder includes."""
    found = []
    for folder in sorted(path for path in EXAMPLES.iterdir() if path.is_dir() and path != INCLUDE):
        files = sorted(folder.glob("*.rdl"))
        included = {name for each in files
                    for name in re.findall(r'^include "([^"]+)"', each.read_text(), re.MULTILINE)}
        found += [each for each in files if each.name not in included]
    return found


def measure_examples(rundel, actions, jobs):
    """Returns the instructions by action and example. Parsing is counted even where the example
    has no instructions to list, since the file is read whole before the class is looked for;
    another action that refuses an example has no count there."""
    runs = [(action, example) for action in actions for example in examples()]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        counts = pool.map(lambda each: count_instructions(
            rundel, *each, "count" if each[0] == PARSE_ONLY else "none"), runs)
        return dict(zip(runs, counts))


def measure_instructions(rundel, actions, jobs):
    """Returns the instructions by action and target size, one run each."""
    with tempfile.NamedTemporaryFile("w", suffix=".rdl") as small, \
            tempfile.NamedTemporaryFile("w", suffix=".rdl") as large:
        generate(small, SMALL)
        generate(large, LARGE)
        runs = [(action, size, pathlib.Path(file.name)) for action in actions
                for size, file in ((SMALL, small), (LARGE, large))]
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            counts = pool.map(lambda each: count_instructions(rundel, each[0], each[2]), runs)
            return {(action, size): count for (action, size, _), count in zip(runs, counts)}


def print_times(rundel, actions):
    small, large = (measure(rundel, actions, count) for count in (SMALL, LARGE))
    print(f"| action | {SMALL:,} | {LARGE:,} | growth | over parsing | memory |")
    print("|---|--:|--:|--:|--:|--:|")
    for action in actions:
        (short, _), (long, memory) = small[action], large[action]
        print(f"| `{action}` | {short * 1000:.0f} ms | {long * 1000:.0f} ms | {long / short:.1f} "
              f"| {long / large[PARSE_ONLY][0]:.1f} | {memory:.0f} MB |")


def print_instructions(rundel, actions, jobs):
    counts = measure_instructions(rundel, actions, jobs)
    parsing = counts[PARSE_ONLY, LARGE]
    print(f"| action | {SMALL:,} | {LARGE:,} | growth | over parsing |")
    print("|---|--:|--:|--:|--:|")
    for action in actions:
        short, long = counts[action, SMALL], counts[action, LARGE]
        print(f"| `{action}` | {short / 1e6:,.0f} M | {long / 1e6:,.0f} M | {long / short:.2f} "
              f"| {long / parsing:.2f} |")
    counts = measure_examples(rundel, actions, jobs)
    print()
    print("| action | " + " | ".join(each.parent.name for each in examples()) + " |")
    print("|---|" + "--:|" * len(examples()))
    for action in actions:
        cells = (counts[action, each] for each in examples())
        print(f"| `{action}` | " +
              " | ".join("–" if each is None else f"{each / 1e6:.1f} M" for each in cells) + " |")


def main():
    arguments = sys.argv[1:]
    instructions = "--instructions" in arguments
    jobs = 1
    for each in [each for each in arguments if each.startswith("--")]:
        if each.startswith("--jobs="):
            jobs = int(each.removeprefix("--jobs="))
        elif each != "--instructions":
            sys.exit(f"unknown option {each}")
        arguments.remove(each)
    if not arguments:
        sys.exit(__doc__)
    rundel = arguments[0]
    actions = arguments[1:] or list_actions(rundel)
    actions = [PARSE_ONLY, *(action for action in actions if action != PARSE_ONLY)]
    if instructions:
        print_instructions(rundel, actions, jobs)
    else:
        print_times(rundel, actions)


if __name__ == "__main__":
    main()
