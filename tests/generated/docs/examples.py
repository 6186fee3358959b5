"""examples.py RUNDEL COMPILER ROOT DOCUMENT...: compiles each C++ example of the documents.

A block ```rundel NAME.rdl holds a description. A ```cpp block that includes "NAME-ACTION.inc" is
a whole source file: rundel -gen-ACTION writes that file from the description of that name (the
document's own, or else examples/*/NAME.rdl), and the compiler must accept the source against the
consumer in tests/consumer. Files that the consumer's headers include are generated too."""

import pathlib
import re
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"^```(\S*)[ \t]*([^\n]*)\n(.*?)^```$", re.M | re.S)
INCLUDE = re.compile(r'^#include "(\w+)-([\w-]+)\.inc"', re.M)


def find_description(name, documented, root, folder):
    if name in documented:
        path = folder / f"{name}.rdl"
        path.write_text(documented[name])
        return path
    found = sorted(root.glob(f"examples/*/{name}.rdl"))
    assert found, f"no description {name}.rdl"
    return found[0]


def generated_files(text, consumer):
    """The generated files that a source includes, itself or through the consumer's headers."""
    found, headers = set(INCLUDE.findall(text)), re.findall(r'^#include "(\w+\.h)"', text, re.M)
    for header in headers:
        if (path := consumer / header).is_file():
            found |= generated_files(path.read_text(), consumer)
    return found


def compile_examples(rundel, compiler, root, document, folder):
    documented, compiled = {}, 0
    for number, (language, info, text) in enumerate(BLOCK.findall(document.read_text())):
        if language == "rundel" and info.endswith(".rdl"):
            documented[info.removesuffix(".rdl")] = text
        if language != "cpp" or not INCLUDE.search(text):
            continue
        for name, action in sorted(generated_files(text, root / "tests/consumer")):
            description = find_description(name, documented, root, folder)
            subprocess.run([rundel, f"-gen-{action}", "-I", root / "examples/include",
                            "-I", description.parent, description,
                            "-o", folder / f"{name}-{action}.inc"], check=True)
        source = folder / f"example{number}.cpp"
        source.write_text(text)
        result = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", "-Werror=return-type",
                                 "-I", folder, "-I", root / "tests/consumer", source],
                                capture_output=True, text=True)
        assert result.returncode == 0, f"{document}: example {number + 1}:\n{text}\n{result.stderr}"
        compiled += 1
    assert compiled, f"{document}: no example to compile"
    print(f"{document}: {compiled} examples compiled")


def main(rundel, compiler, root, *documents):
    root = pathlib.Path(root)
    for document in documents:
        with tempfile.TemporaryDirectory() as folder:
            compile_examples(rundel, compiler, root, root / document, pathlib.Path(folder))


if __name__ == "__main__":
    main(*sys.argv[1:])
