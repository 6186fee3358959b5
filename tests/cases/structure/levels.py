"""levels.py ROOT: checks that every #include of the program's sources keeps to the levels of
docs/architecture.md: a folder includes only itself and the folders above it, the backends never
include each other, and Encoding/X86 uses the rest of Encoding but not the other way round."""

import pathlib
import re
import sys

# Folders, from the lowest level up; those of one tuple form one level.
LEVELS = [
    ("include/vorn/ADT", "include/vorn/Support", "lib/Support"),
    ("include/vorn/Rundel", "lib/Rundel"),
    ("include/vorn/CodeGen", "utils/Rundel/Target"),
    ("utils/Rundel/Patterns",),
    ("utils/Rundel",),
    ("utils/Rundel/ISel", "utils/Rundel/Tables", "utils/Rundel/Asm", "utils/Rundel/Encoding/X86",
     "utils/Rundel/Encoding"),
    ("utils/Rundel/Rundel.cpp", "utils/Rundel/Heap.cpp"),
]
SIBLINGS = LEVELS[5]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def place(relative):
    """The level and the folder of a file: the longest folder or file name that holds it."""
    def holds(folder):
        inside = relative.removeprefix(folder + "/")
        return relative == folder or (inside != relative and
                                      (folder != "utils/Rundel" or "/" not in inside))
    found = [(len(folder), level, folder) for level, folders in enumerate(LEVELS)
             for folder in folders if holds(folder)]
    return max(found)[1:] if found else (None, None)


def allowed(source, target):
    (level, folder), (target_level, target_folder) = source, target
    if target_level is None or target_level > level:
        return False
    if target_level < level or folder == target_folder:
        return True
    if folder not in SIBLINGS:
        return True
    return folder == "utils/Rundel/Encoding/X86" and target_folder == "utils/Rundel/Encoding"


def main(root):
    root = pathlib.Path(root).resolve()
    roots = [root / "include", root / "utils/Rundel"]
    sources = [path for folder in ("include", "lib", "utils") for path in (root / folder).rglob("*")
               if path.suffix in (".h", ".cpp") and path.is_file()]
    assert len(sources) > 100, "too few sources found"
    faults = []
    for path in sorted(sources):
        source = place(str(path.relative_to(root)))
        assert source[0] is not None, f"{path} lies in no level"
        for number, line in enumerate(path.read_text().splitlines(), 1):
            if not (found := INCLUDE.match(line)):
                continue
            candidates = [path.parent / found[1]] + [folder / found[1] for folder in roots]
            if not (target := next((c for c in candidates if c.is_file()), None)):
                continue  # A header of the consumer, named in generated text.
            if not allowed(source, place(str(target.resolve().relative_to(root)))):
                faults.append(f"{path.relative_to(root)}:{number}: {found[1]}")
    assert not faults, "includes against the levels:\n" + "\n".join(faults)


if __name__ == "__main__":
    main(*sys.argv[1:])
