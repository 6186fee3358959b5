"""forest.py description|model SEED: a seeded register file, or the C++ model of it.

The model knows nothing of units or indices. It only says which cells of storage a register has.
"""

import dataclasses
import itertools
import random
import sys


@dataclasses.dataclass
class Register:
    name: str
    parts: dict = dataclasses.field(default_factory=dict)  # Index name -> register.
    covered: bool = False
    is_tuple: bool = False
    aliases: list = dataclasses.field(default_factory=list)
    links: set = dataclasses.field(default_factory=set)  # Cells shared through an alias.
    dwarf: list = dataclasses.field(default_factory=list)
    encoding: int = 0
    cost: int = 0

    def cells(self):
        own = set() if self.covered else {self.name}
        return own.union(*(part.cells() for part in self.parts.values()))

    def all_links(self):
        return self.links.union(*(part.all_links() for part in self.parts.values()))


def names(registers):
    return ", ".join(register.name for register in registers)


class Forest:
    def __init__(self, seed):
        self.name = f"Forest{seed}"
        self.random = random.Random(seed)
        self.registers, self.tuples, self.classes = [], [], []
        self.declares_composite = seed % 2 == 0

        bytes_, halves, words, wides = self.grow_trees()
        vectors, runs = self.grow_runs(with_parts=seed % 3 == 0)
        loners = self.family("K", 3)
        for alias in self.family("A", 4):
            self.link(alias, self.random.choice(bytes_ + words + vectors))
        self.link(self.add("Z0"), loners[0])

        for size, family in enumerate([bytes_, halves, words, wides, vectors] + runs, 1):
            self.add_class(family, size)
            self.add_class(self.some(family), size)
        self.add_class(self.some(halves) + loners, 2)  # Unequal weights, to be balanced.
        self.add_class(self.some(bytes_ + halves + vectors), 2, allocatable=False)
        self.saved = self.some(bytes_ + halves + vectors)

    def some(self, registers):
        return self.random.sample(registers, self.random.randint(1, len(registers)))

    def add(self, name, parts=(), covered=False):
        pick = self.random.randrange
        # Most numbers of the first flavour are unique; the second has gaps and repeats.
        dwarf = [pick(1000), pick(-1, 20)][: pick(3)]
        self.registers.append(
            Register(name, dict(parts), covered, dwarf=dwarf, encoding=pick(65536), cost=pick(3)))
        return self.registers[-1]

    def family(self, prefix, count):
        return [self.add(f"{prefix}{n}") for n in range(count)]

    def pair_up(self, prefix, indices, parts):
        return [self.add(f"{prefix}{n}", zip(indices, parts[2 * n:2 * n + 2]), covered=True)
                for n in range(len(parts) // 2)]

    def grow_trees(self):
        bytes_ = self.family("B", self.random.randint(9, 20))
        shuffled = self.random.sample(bytes_, len(bytes_))
        halves = self.pair_up("H", ["b0", "b1"], shuffled)
        words = self.pair_up("Q", ["h0", "h1"], halves)
        wides = [self.add(f"X{n}", {"w0": word}) for n, word in enumerate(self.some(words))]
        return bytes_, halves, words, wides

    def grow_runs(self, with_parts):
        count = self.random.randint(6, 9)
        vectors = [self.add(f"V{n}", {"s0": self.add(f"S{n}")} if with_parts else {})
                   for n in range(count)]
        shapes = [(0, 1), (0, 1, 2), (0, 1, 2, 3)][: self.random.randint(2, 3)]
        return vectors, [self.add_tuples(vectors, shape) for shape in shapes]

    def add_tuples(self, vectors, shape):
        """Makes a tuple at every position, wrapping around at the end."""
        columns = [vectors[step:] + vectors[:step] for step in shape]
        indices = [f"t{step}" for step in shape]
        self.tuples.append((indices, columns))
        made = [Register("_".join(part.name for part in parts), dict(zip(indices, parts)),
                         covered=True, is_tuple=True, encoding=parts[0].encoding,
                         cost=max(part.cost for part in parts))
                for parts in zip(*columns)]
        self.registers += made
        return made

    def link(self, register, other):
        register.aliases.append(other)
        for end in register, other:
            end.links.add(f"{register.name}~{other.name}")

    def add_class(self, members, size, allocatable=True):
        self.classes.append((f"C{len(self.classes)}", members, size, allocatable))

    def set_expression(self, members):
        """Tuples have no names in the description, so they are picked from their definition."""
        def element(register):
            if not register.is_tuple:
                return register.name
            number = len(register.parts) - 2
            position = self.tuples[number][1][0].index(register.parts["t0"])
            return f"(trunc (shl Tuples{number}, {position}), 1)"
        return f"(add {', '.join(map(element, members))})"

    def description(self):
        yield 'include "Target.rdl"'
        yield f'let Namespace = "{self.name}" in {{'
        used = itertools.chain.from_iterable(register.parts for register in self.registers)
        for index in sorted(set(used)):
            yield f"def {index} : SubRegIndex;"
        if self.declares_composite:
            yield "def b2 : NestedSubRegIndex<h1, b0>;"
        for register in self.registers:
            if not register.is_tuple:
                yield f"""def {register.name} : Register {{
  let SubRegIndices = [{", ".join(register.parts)}];
  let SubRegs = [{names(register.parts.values())}];
  let CoveredBySubRegs = {int(register.covered)};
  let Aliases = [{names(register.aliases)}];
  let DwarfNumbers = {register.dwarf};
  let HWEncoding = {register.encoding};
  let CostPerUse = {register.cost};
}}"""
        yield "}"
        for number, (indices, columns) in enumerate(self.tuples):
            lists = ", ".join(map(self.set_expression, columns))
            yield f"def Tuples{number} : RegisterTuples<[{', '.join(indices)}], [{lists}]>;"
        for name, members, size, allocatable in self.classes:
            yield (f'let Namespace = "{self.name}", Size = {8 * size}, '
                   f"isAllocatable = {int(allocatable)} in")
            yield f"def {name} : RegisterClass<[Untyped], {self.set_expression(members)}>;"
        yield f"def Saved : CalleeSavedRegs<{self.set_expression(self.saved)}>;"
        yield f"def {self.name} : Target;"

    def model(self):
        yield '#include "Forest.h"'
        yield "namespace vorn {"
        yield f"class {self.name}FrameLowering : public TargetFrameLowering {{}};"
        yield "}"
        for section in "ENUM", "MC_DESC", "HEADER", "TARGET_DESC":
            yield f"#define GET_REGINFO_{section}"
        yield f"#include <{self.name}-register-info.inc>"
        yield f"using namespace vorn::{self.name};"
        yield "static const ModelRegister Registers[] = {"
        for register in self.registers:
            dwarf = (register.dwarf + [-1, -1])[:2]
            yield (f'  {{{register.name}, "{register.name}", '
                   f'"{" ".join(sorted(register.cells()))}", '
                   f'"{" ".join(sorted(register.all_links()))}", '
                   f"{{{dwarf[0]}, {dwarf[1]}}}, {register.encoding}, {register.cost}}},")
        yield "};"
        yield "static const ModelClass Classes[] = {"
        for name, members, size, allocatable in self.classes:
            yield (f'  {{&{name}RegClass, "{name}", {{{names(members)}}}, {size}, '
                   f"{str(allocatable).lower()}}},")
        yield "};"
        yield (f'static const bool Added = addForest<vorn::{self.name}GenRegisterInfo>('
               f'"{self.name}", Registers, Classes, {{{names(self.saved)}}});')


def main(what, seed):
    forest = Forest(int(seed))
    print(*{"description": forest.description, "model": forest.model}[what](), sep="\n")


if __name__ == "__main__":
    main(*sys.argv[1:])
