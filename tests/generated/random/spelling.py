"""Names and texts: unique record names in every spelling the language allows, and free texts with
the characters that C++ literals and comments treat specially."""

import keyword
import re

# Words that are identifiers to the record language but not to C++.
CPP_KEYWORDS = ["this", "union", "int", "new", "delete", "class", "default", "register", "case"]

# Pieces of free text: quotes, backslashes, trigraph starters, comment ends and control bytes.
TRICKY_TEXTS = [
    'say "hi"', "back\\slash", "ends in a backslash\\", "??=", "a */ b", "/* open", "tab\there",
    "line\nbreak", "it's", "50% off", "{braces}", "$dollar", "??/", "\\x41", "\\u00e9", "\\U0001F600",
    "*/", "\\", '"', "", " ", "question?", "dots...", "#hash", "semi;colon",
]


def rdl_string(text):
    """`text` as a string literal of the record language."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\t", "\\t").replace("\n", "\\n")
    return f'"{escaped}"'


# The entries and tables that generated text names itself, which a record's name may meet.
def fixed_names(target):
    return ["NoRegister", "NUM_TARGET_REGS", "NoSubRegister", "NUM_TARGET_SUBREGS", "INSTRUCTION_LIST_END",
            "OPERAND_TYPE_LIST_END", "OPERAND_LAST", "SCHED_LIST_END", "VTLists", "SubRegIndexNameTable",
            "SuperRegIdxSeqs", "NullRegClasses", "RegisterClasses", "Sched", "OpName", "OpTypes",
            f"{target}MCRegisterClasses", f"{target}RegEncodingTable", f"{target}RegDesc"]


# What outputs add after the name of a register class, for its number, object and tables.
CLASS_ENDINGS = ["RegClassID", "RegClass", "Bits", "SubClassMask", "Superclasses"]


class Names:
    """Hands out record names that no other record has. With `odd` set, some names are spelled in
    ways that are no C++ identifiers: keywords, a leading digit, or punctuation. With `meet`, a
    random source of its own, some names are those that generated text writes itself, or meet
    another name once an output adds its ending to one of them."""

    def __init__(self, rng, odd, meet=None, target=""):
        self.rng = rng
        self.odd = odd
        self.meet = meet
        self.fixed = fixed_names(target)
        self.taken = set()
        # Names of classes still to be drawn, whose numbers or tables a register has the name of.
        self.stems = []

    def plain(self, stem):
        """A name that is a C++ identifier too."""
        number = 0
        while f"{stem}{number}" in self.taken:
            number += 1
        self.taken.add(f"{stem}{number}")
        return f"{stem}{number}"

    def chosen(self, name, stem):
        """`name` when no record has it yet, such as one that an output writes itself, else a plain
        one of `stem`."""
        if name in self.taken:
            return self.plain(stem)
        self.taken.add(name)
        return name

    def any(self, stem):
        """A name that, when the seed asks for odd names, is sometimes none."""
        if not self.odd or self.rng.random() > 0.15:
            return self.plain(stem)
        spelling = self.rng.choice([
            lambda: self.rng.choice(CPP_KEYWORDS),
            lambda: f"{self.rng.randint(0, 9)}{stem.lower()}",
            lambda: f"{stem}{self.rng.choice('-.')}{self.rng.randint(0, 9)}",
        ])()
        if spelling in self.taken or keyword.iskeyword(spelling) and spelling not in CPP_KEYWORDS:
            return self.plain(stem)
        self.taken.add(spelling)
        return spelling


    def meeting(self, stem, others=(), endings=()):
        """As `any`, but when the seed asks for names that meet, sometimes a fixed name, one of
        `others` followed by one of `endings`, or a name that a class drawn later will meet."""
        if not self.meet or self.meet.random() > 0.2:
            return self.any(stem)
        candidates = self.fixed + [other + ending for other in others for ending in endings]
        candidates = [name for name in candidates if name not in self.taken]
        if self.meet.random() < 0.3 or not candidates:
            class_stem = self.plain("C")
            self.stems.append(class_stem)
            candidates = [class_stem + self.meet.choice(CLASS_ENDINGS)]
        name = self.meet.choice(candidates)
        self.taken.add(name)
        return name

    def class_name(self, stem, others=()):
        """The name of a register class: one whose tables a register met, or one that meets the
        tables of `others`, when the seed asks for that."""
        if self.meet and self.stems and self.meet.random() < 0.5:
            return self.stems.pop(0)
        return self.meeting(stem, others, ["Bits", "SubClassMask", "Superclasses"])


RDL_KEYWORDS = {"bit", "bits", "class", "code", "dag", "def", "defm", "field", "foreach", "in",
                "int", "let", "list", "multiclass", "string"}


def is_rdl_identifier(name):
    """Whether the name can be written bare. Digits before "x" and a hexadecimal digit, or before
    "b" and a binary digit, are read as a number, as in 7xf."""
    if name in RDL_KEYWORDS or name == "" or not all(c.isalnum() or c == "_" for c in name):
        return False
    rest = name.lstrip("0123456789")
    return rest != "" and not re.match(r"x[0-9a-fA-F]|b[01]", rest) if rest != name else True


def is_cpp_identifier(name):
    return re.fullmatch(r"[A-Za-z_]\w*", name) is not None and name not in CPP_KEYWORDS


def free(d, names):
    """Those of `names` that no record has yet."""
    return [name for name in names if name not in d.names.taken]


def definition(name):
    """How a def of this name is written."""
    return name if is_rdl_identifier(name) else rdl_string(name)


def reference(name, kind):
    """How a value of the class `kind` refers to the def of this name."""
    return name if is_rdl_identifier(name) else f"!cast<{kind}>({rdl_string(name)})"


def text(rng):
    """A free text: plain words most of the time, else one with characters C++ treats specially."""
    if rng.random() < 0.6:
        return rng.choice(["fast", "the wide unit", "Integer arithmetic", "a core"])
    return "".join(rng.sample(TRICKY_TEXTS, rng.randint(1, 3)))


def edge_count(rng, most):
    """How many of something: one, a few, or many, with the ends drawn often."""
    return rng.choice([1, 1, 2, rng.randint(2, 6), rng.randint(2, 6), most])
