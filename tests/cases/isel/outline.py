"""outline.py: reduces a selector written with -omit-comments to an outline of its table.

Each branch gets a line, indented by its depth, that starts with its label, or with "|" in a scope.
Sizes, prefixes and commas are left out.
"""

import re
import sys


def read_entries(text):
    table = re.search(r"MatcherTable\[\] = \{\n(.*)    0\n  \};", text, re.DOTALL)[1]
    table = re.sub(r"(OPC_(EmitNode|MorphNodeTo),.*)\n", r"\1", table)
    return re.sub(r"TARGET_VAL\((.*?)\)", r"\1", table).splitlines()


def main():
    lines = [[""]]
    for entry in read_entries(sys.stdin.read()):
        indent = " " * (len(entry) - len(entry.lstrip()) - 12)
        words = re.sub(r"OPC_|OPFL_|\w+::|,(?= |$)", "", entry).split()
        if words and words[0] in ("Scope", "SwitchOpcode", "SwitchType"):
            del words[0]
        if not words or words == ["0"]:
            continue
        if words[0][0].isdigit():
            lines.append([indent + (words[1] + ": " if words[1:] else "| ")])
        else:
            lines[-1].append(" ".join(words))

    for start, *steps in lines:
        if start or steps:
            print((start + "; ".join(steps)).rstrip())


if __name__ == "__main__":
    main()
