#!/usr/bin/env python3
"""measure.py RUNDEL [ACTION...]: a table of the actions' times on a small and a large target."""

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


def measure(rundel, actions, count):
    """Returns the medians by action. The actions take turns, so a busy spell hits them alike."""
    with tempfile.NamedTemporaryFile("w", suffix=".rdl") as file:
        generator = pathlib.Path(__file__).with_name("description.py")
        subprocess.run([sys.executable, generator, str(count)], stdout=file, check=True)
        rounds = [{each: run(rundel, each, file.name) for each in actions} for _ in range(ROUNDS)]
    return {
        action: [statistics.median(figures) for figures in zip(*(each[action] for each in rounds))]
        for action in actions
    }


def main():
    rundel = sys.argv[1]
    actions = sys.argv[2:] or list_actions(rundel)
    actions = [PARSE_ONLY, *(action for action in actions if action != PARSE_ONLY)]
    small, large = (measure(rundel, actions, count) for count in (SMALL, LARGE))

    print(f"| action | {SMALL:,} | {LARGE:,} | growth | over parsing | memory |")
    print("|---|--:|--:|--:|--:|--:|")
    for action in actions:
        (short, _), (long, memory) = small[action], large[action]
        print(f"| `{action}` | {short * 1000:.0f} ms | {long * 1000:.0f} ms | {long / short:.1f} "
              f"| {long / large[PARSE_ONLY][0]:.1f} | {memory:.0f} MB |")


if __name__ == "__main__":
    main()
