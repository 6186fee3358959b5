#!/usr/bin/env python3
"""measure.py [--instructions [--jobs=N]] RUNDEL [ACTION...]: a table of the actions' times, or of
the instructions they execute, on a small and a large target."""

import concurrent.futures
import os
import pathlib
import re
import statistics
import subprocess
import sys
import tempfile
import time

INCLUDE = pathlib.Path(__file__).resolve().parent.parent / "examples" / "include"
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


def count_instructions(rundel, action, description):
    """Returns the instructions that one run executes, as counted by callgrind. The count hardly
    depends on the machine's load, so it can be compared across runs where times cannot."""
    with tempfile.TemporaryDirectory() as folder:
        profile = pathlib.Path(folder) / "profile"
        command = ["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}",
                   rundel, action, "-class=Instruction", "-I", INCLUDE, description, "-o", os.devnull]
        if subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            sys.exit(f"{action} failed")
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


def measure_instructions(rundel, actions, jobs):
    """Returns the instructions by action and target size, one run each."""
    with tempfile.NamedTemporaryFile("w", suffix=".rdl") as small, \
            tempfile.NamedTemporaryFile("w", suffix=".rdl") as large:
        generate(small, SMALL)
        generate(large, LARGE)
        runs = [(action, size, file.name) for action in actions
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
