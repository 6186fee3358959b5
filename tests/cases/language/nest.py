"""nest.py DEPTH: runs every construct that nests, and prints the status and the first error."""

import re
import subprocess
import sys

PRELUDE = "class K<int n> { int N = n; } def op; "
FORMS = {  # What comes first, an opening, the innermost part, a closing, what comes last.
    "bits": ("def A { bit X = ", "{", "1", "}", "; }"),
    "dag": ("def A { int n = 1; dag X = ", "(op ", "n", ")", "; }"),
    "list": ("let X = ", "[", "1", "]", " in {}"),
    "type": ("def A { ", "list<", "int", ">", " X; }"),
    "unary": ("def A { int n = 1; string X = ", "!cast<string>(", "n", ")", "; }"),
    "binary": ("def A { int n = 1; int X = ", "!add(1, ", "n", ")", "; }"),
    "ternary": ("def A { int n = 1; int X = ", "!if(n, ", "n", ", 0)", "; }"),
    "instance": ("def A { int X = ", "K<", "1", ">.N", "; }"),
    "paste": ("def A { int n = 1; string X = ", '"a"#!cast<string>(', "n", ")", "; }"),
    "let": ("", "let N = 1 in {", "def A : K<1>;", "}", ""),
    "foreach": ("", "foreach i = 1 in ", "def A;", "", ""),
}


def main(depth):
    for first, opening, inner, closing, last in FORMS.values():
        text = PRELUDE + first + opening * int(depth) + inner + closing * int(depth) + last
        result = subprocess.run("rundel", input=text, text=True, capture_output=True)
        print(result.returncode, *re.findall(r"<stdin>:1:\d+: error: (.*)", result.stderr)[:1])


if __name__ == "__main__":
    main(*sys.argv[1:])
