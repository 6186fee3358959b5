"""install.py BUILD CMAKE COMPILER GENERATOR: installs the build under a new prefix, and builds and
runs a project outside the source tree that generates a small target's text with the installed
rundel and compiles it against the installed stand-in consumer."""

import pathlib
import shutil
import subprocess
import sys
import tempfile

# The words that project/Tiny.cpp encodes, and the decoded instructions as the printer writes them:
# the alias "mov" gets a tab after its mnemonic, an instruction's own string does not.
EXPECTED = "51\tadd r1, r0, r1\nd2\tli r1, 5\n21\tmov\t r0, r1\n"


def run(*command, **options):
    result = subprocess.run(command, capture_output=True, text=True, **options)
    assert result.returncode == 0, f"{' '.join(map(str, command))}:\n{result.stdout}{result.stderr}"
    return result.stdout


def main(build, cmake, compiler, generator):
    with tempfile.TemporaryDirectory() as folder:
        folder = pathlib.Path(folder)
        prefix, project, tree = folder / "prefix", folder / "project", folder / "build"
        run(cmake, "--install", build, "--prefix", prefix)
        shutil.copytree(pathlib.Path(__file__).parent / "project", project)
        run(cmake, "-S", project, "-B", tree, "-G", generator, f"-DCMAKE_CXX_COMPILER={compiler}",
            f"-DRUNDEL_PREFIX={prefix}")
        run(cmake, "--build", tree, "--parallel", "2")
        output = run(tree / "tiny")
        assert output == EXPECTED, f"tiny printed:\n{output}"
    print("the installed stand-ins compile and run the outputs of project/Tiny.rdl")


if __name__ == "__main__":
    main(*sys.argv[1:])
