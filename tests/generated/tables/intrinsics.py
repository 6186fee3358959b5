"""intrinsics.py: seeded intrinsics whose names spell out what the tables must say of them.

A name reads "vorn.<prefix>.<serial> <results> <parameters> <overloaded or fixed> <attributes>", in
the notation of IntrinsicsTest.cpp. The builtin names are "gcc<serial>" and "ms<serial>".
"""

import random

PLAIN = ("i1 i8 i16 i32 i64 i128 f16 f32 f64 x86mmx token Metadata Other v1i64 v2f64 v4i32 v8f16 "
         "v16i8 v32i16 v64i1 v512i1 v1024i1 v1i128").split()
PLACEHOLDERS = ["Any", "iAny", "fAny", "vAny", "iPTRAny"]
MATCHES = {"VORNMatchType": "", "VORNHalfElementsVectorType": "half:", "VORNPointerTo": "to:",
           "VORNVectorOfPointersToElt": "pointers:"}
RESIZING_MATCHES = {"VORNExtendedType": "wide:", "VORNTruncatedType": "narrow:"}
FLAGS = {"IntrNoReturn": "NoReturn", "IntrNoDuplicate": "NoDuplicate",
         "IntrConvergent": "Convergent"}
MEMORY = {
    (): [],
    ("IntrNoMem",): ["ReadNone"],
    ("IntrReadMem", "IntrNoMem"): ["ReadNone"],
    ("IntrReadMem",): ["ReadOnly"],
    ("IntrWriteMem",): [],
    ("IntrReadMem", "IntrWriteMem"): [],
    ("IntrArgMemOnly",): ["ArgMemOnly"],
    ("IntrWriteMem", "IntrArgMemOnly"): ["ArgMemOnly"],
    ("IntrArgMemOnly", "IntrReadMem"): ["ReadOnly", "ArgMemOnly"],
}
PARAMETER_ATTRIBUTES = ["NoCapture", "ReadOnly", "ReadNone"]


class Signature:
    """Makes types, each as its text in the description and its spelling in the name."""

    def __init__(self):
        self.placeholders = []
        self.matched = False

    def make_type(self, pointee=False):
        roll = random.random()
        # Behind a pointer or after a match, placeholders are numbered in two different ways.
        if roll < 0.2 and not pointee and not self.matched:
            kind = random.choice(PLACEHOLDERS)
            self.placeholders.append(kind)
            return f"VORNType<{kind}>", f"{kind}{len(self.placeholders) - 1}"
        if roll < 0.45 and self.placeholders:
            return self.make_match()
        if roll > 0.85:
            text, spelling = self.make_type(pointee=True)
            space = random.choice([0, 0, 1, 255])
            return f"VORNQualPointerType<{text}, {space}>", f"ptr{space}:{spelling}"
        name = random.choice(PLAIN if random.random() < 0.4 else PLAIN[:5])
        return f"VORNType<{name}>", name

    def make_match(self):
        self.matched = True
        number = random.randrange(len(self.placeholders))
        target = f"{self.placeholders[number]}{number}"
        choices = dict(MATCHES)
        if self.placeholders[number] in ("iAny", "vAny"):
            if random.random() < 0.3:
                return f"VORNVectorSameWidth<{number}, f32>", f"like:{target}:f32"
            choices.update(RESIZING_MATCHES)
        name = random.choice(sorted(choices))
        return f"{name}<{number}>", choices[name] + target


def make_properties(memory, throws, rich):
    flags = [flag for flag in FLAGS if rich and random.random() < 0.3]
    pairs = [(n, kind) for n in range(3) for kind in PARAMETER_ATTRIBUTES
             if rich and random.random() < 0.15]
    others = flags + [f"{kind}<{n}>" for n, kind in pairs] + ["Throws"] * throws
    random.shuffle(others)
    of_function = ["NoUnwind"] * (not throws) + [FLAGS[flag] for flag in flags] + MEMORY[memory]
    return list(memory) + others, [f"{n + 1}={kind}" for n, kind in pairs] + of_function


def column(types, index):
    return ",".join(pair[index] for pair in types)


def main():
    random.seed(1)
    print('include "ValueTypes.rdl"\ninclude "Intrinsics.rdl"')
    property_sets = [make_properties(memory, throws, rich) for memory in MEMORY
                     for throws in (False, True) for rich in (False, True, True)]
    for serial in range(400):
        signature = Signature()
        results = [signature.make_type() for _ in range(random.choice([0, 1, 1, 1, 2, 3, 4, 5]))]
        parameters = [signature.make_type() for _ in range(random.randrange(8))]
        if random.random() < 0.1:
            parameters.append(("MoreArguments", "isVoid"))
        properties, attributes = property_sets[serial % len(property_sets)]

        prefix = random.choice(["", "north", "south"])
        name = (f"vorn.{prefix}.{serial} ({column(results, 1)}) ({column(parameters, 1)}) "
                f"{'overloaded' if signature.placeholders else 'fixed'} ({','.join(attributes)})")
        print(f'let VORNName = "{name}", TargetPrefix = "{prefix}",')
        print(f'    GCCBuiltinName = "gcc{serial}", MSBuiltinName = "ms{serial}" in')
        print(f"def int_n{serial} : Intrinsic<[{column(results, 0)}], [{column(parameters, 0)}], "
              f"[{', '.join(properties)}]>;")


if __name__ == "__main__":
    main()
