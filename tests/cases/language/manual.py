"""manual.py DOCUMENT: checks that each example prints the lines that it shows, in that order."""

import pathlib
import re
import subprocess
import sys


def main(document):
    text = pathlib.Path(document).read_text()
    examples = re.findall(r"```(rundel.*)\n([^`]*)```\n```output\n([^`]*)```", text)
    assert examples and len(examples) == text.count("```rundel")
    for command, source, shown in examples:
        output = subprocess.check_output(command.split(), input=source, text=True)
        printed = iter(output.splitlines())
        for line in shown.splitlines():
            assert line == "  ..." or line in printed, f"not printed: {line}"


if __name__ == "__main__":
    main(*sys.argv[1:])
