"""words.py description|model: seeded instruction sets, as a target and as plain masks and values.

Each set is a decoder namespace. Its instructions partition the words along a random tree, so they
never conflict; some then get special cases, which fix a run of their operand bits.
"""

import dataclasses
import random
import sys


@dataclasses.dataclass
class Instruction:
    fixed: dict  # Word bit -> 0 or 1.
    soft: set = frozenset()  # Fixed bits whose mismatch is only suspect.
    feature: str = "Always"
    even_only: bool = False  # An incomplete decoder refuses an odd first operand.
    operands: list = ()  # For each operand, the word bit of each of its bits.


def partition(fixed, width, depth):
    free = [bit for bit in range(width) if bit not in fixed]
    if depth == 0 or len(free) < 4:
        yield fixed
        return
    start = random.randrange(len(free) - 1)
    field = free[start : start + random.randint(1, 2)]
    for value in range(1 << len(field)):
        if random.random() < 0.85:
            chosen = {bit: value >> index & 1 for index, bit in enumerate(field)}
            yield from partition(fixed | chosen, width, depth - random.randint(1, min(depth, 2)))


def with_special_cases(fixed, width):
    free = [bit for bit in range(width) if bit not in fixed]
    share = 0.2 if width < 64 else 0.7
    extra = {bit: random.randint(0, 1) for bit in free if random.random() < share}
    general = Instruction(fixed | extra, {bit for bit in extra if random.random() < 0.15})
    general.feature = random.choice(["Always", "Always", "WithFeature", "WithoutFeature"])
    yield general
    pairs = [bit for bit in free if {bit, bit + 1} <= set(free) - set(extra)]
    if pairs and random.random() < 0.5:
        low = random.choice(pairs)
        for value in random.sample(range(4), random.randint(1, 3)):
            chosen = {low: value & 1, low + 1: value >> 1}
            special = Instruction(general.fixed | chosen, general.soft)
            special.feature = random.choice(["Always", "WithFeature"])
            special.even_only = random.random() < 0.5
            yield special


def assign_operands(instruction, width):
    free = [bit for bit in range(width) if bit not in instruction.fixed]
    turn, cut = (random.randint(0, len(free)) for _ in range(2))
    free = free[turn:] + free[:turn]
    instruction.operands = [bits for bits in (free[:cut], free[cut:][::-1]) if bits]
    instruction.even_only &= bool(instruction.operands)


def seeded(width, depth):
    parts = partition({}, width, depth)
    return width, [each for fixed in parts for each in with_special_cases(fixed, width)]


def exactly(width, *words):
    return width, [Instruction({bit: word >> bit & 1 for bit in range(width)}) for word in words]


def make_sets():
    """Returns the width and the instructions of each set."""
    sets = [
        *(seeded(8, 3) for _ in range(6)),
        *(seeded(16, 6) for _ in range(3)),
        *(seeded(64, 4) for _ in range(3)),
        exactly(32, 1, 0xFFFFFFFF),
        exactly(64, 1, 2**32 + 1, 2**64 - 1),
        exactly(64, 0x1234567800000009),
        exactly(64, 9),
        (64, [Instruction({63: 1})]),
    ]
    for width, instructions in sets:
        for instruction in instructions:
            assign_operands(instruction, width)
    return sets


def mask_of(bits):
    return sum(1 << bit for bit in bits)


def print_record(name, space, width, instruction):
    bits = {bit: str(value) for bit, value in instruction.fixed.items()}
    inputs, fields = [], []
    for number, positions in enumerate(instruction.operands):
        kind = "even" if instruction.even_only and number == 0 else "i64imm"
        inputs.append(f"{kind}:$op{number}")
        fields.append(f"bits<{len(positions)}> op{number};")
        bits |= {bit: f"op{number}{{{index}}}" for index, bit in enumerate(positions)}
    print(f"""def {name} : Instruction<(outs), (ins {", ".join(inputs)})> {{
  let Namespace = "Words"; let DecoderNamespace = "{space}"; let Size = {width // 8};
  let Predicates = [{instruction.feature}]; {" ".join(fields)}
  field bits<{width}> Inst = {{{", ".join(bits[bit] for bit in reversed(range(width)))}}};
  field bits<{width}> SoftFail = 0b{mask_of(instruction.soft):0{width}b};
}}""")


def print_description(sets):
    print("""include "Target.rdl"
def Words : Target;
def Feature : SubtargetFeature<"feature", "HasFeature", "">;
def Always : Predicate<"true">;
def WithFeature : FeaturePredicate<"", "Feature">;
def WithoutFeature : FeaturePredicate<"", "!Feature">;
def even : Operand<i64> { let DecoderMethod = "decodeEven"; let hasCompleteDecoder = 0; }""")
    for number, (width, instructions) in enumerate(sets):
        for index, instruction in enumerate(instructions):
            print_record(f"I{number}_{index}", f"Set{number}_", width, instruction)


def print_model(sets):
    for number, (width, instructions) in enumerate(sets):
        print(f"{{DecoderTableSet{number}_{width}, {width}, {{")
        for index, each in enumerate(instructions):
            ones = [bit for bit, value in each.fixed.items() if value]
            masks = ", ".join(hex(mask_of(bits)) for bits in (each.fixed, ones, each.soft))
            operands = ", ".join("{" + ", ".join(map(str, bits)) + "}" for bits in each.operands)
            print(f"  {{Words::I{number}_{index}, {masks}, {each.feature}, {int(each.even_only)},")
            print(f"   {{{operands}}}}},")
        print("}},")


def main(what):
    random.seed(7)
    {"description": print_description, "model": print_model}[what](make_sets())


if __name__ == "__main__":
    main(*sys.argv[1:])
