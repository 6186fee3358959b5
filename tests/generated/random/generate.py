#!/usr/bin/env python3
"""generate.py SEED: prints a valid target description drawn at random from the seed, built on the
base classes of examples/include.

Each module draws one kind of thing into the description, and later ones use what earlier ones
drew: registers, then the subtarget's features and timing, then instructions and their assembly,
then selection patterns, and last the tables that stand apart from the target."""

import random
import sys

import instructions
import registers
import selection
import tables
import timing
from spelling import Names, definition, fixed_names

TARGET_NAMES = ["Rand", "Mx", "Tgt", "Z80k", "Emu"]
# Target names that C++ cannot write alone, though the records can; the namespace stays plain.
ODD_TARGET_NAMES = ["1r", "union", "Tgt-2", "class"]


class Description:
    """The text drawn so far, and the names that later modules build on."""

    def __init__(self, seed):
        self.rng = random.Random(seed)
        self.names = Names(self.rng, odd=self.rng.random() < 0.15)
        self.ns = self.rng.choice(TARGET_NAMES)
        # What later draws add, from a source of its own, so that the rest stays as it was drawn.
        self.extra = random.Random(f"extra {seed}")
        if self.extra.random() < 0.2:
            self.names.meet = self.extra
            self.names.fixed = fixed_names(self.ns)
        # Names that the outputs make or write themselves, drawn rarely and from a source of their
        # own, so that a description that draws none of them stays as it was.
        self.clash = random.Random(f"clash {seed}")
        self.names.taken.add(self.ns)
        self.prefix = self.ns.lower()
        self.target = self.ns
        if self.names.odd and self.rng.random() < 0.2:
            self.target = self.rng.choice(ODD_TARGET_NAMES)
            self.names.taken.add(self.target)
        self.target_body = ";"
        self.lines = [f"// Drawn from seed {seed}.", 'include "Target.rdl"', 'include "Attributes.rdl"',
                      'include "Options.rdl"']

    def add(self, line):
        self.lines.append(line)


def generate(seed):
    d = Description(seed)
    registers.draw(d)
    timing.draw(d)
    instructions.draw(d)
    selection.draw(d)
    tables.draw(d)
    # Mostly the namespace; now and then a keyword, which begins the names of some outputs and is
    # refused by the others.
    target = d.target
    if target == d.ns and d.rng.random() <= 0.06:
        target = d.rng.choice(["union", "this", "register"])
        if target in d.names.taken - {d.ns}:
            target = d.ns
    d.add(f"def {definition(target)} : Target{d.target_body}")
    return "\n".join(d.lines) + "\n"


if __name__ == "__main__":
    sys.stdout.write(generate(int(sys.argv[1])))
