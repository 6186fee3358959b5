"""schedule.py description|model: a seeded per-operand scheduling description, or what it says.

The model covers every instruction on every processor under every assignment of the conditions.
"""

import collections
import random
import sys

MODELS = ["Ant", "Bee", "Fly"]
CONDITIONS = 3
UNITS = {"A": None, "B": None, "C": "A", "D": "C", "E": None}  # Each with its super-resource.
GROUPS = {"AB": "AB", "ABE": "ABE"}

lines = ['include "Target.rdl"', "def Seeded : Target;"]

costs = {}  # (model, write): micro-ops, latency and cycles by resource; None if unsupported.
advances = {}  # (model, read): cycles, and the number of writes that it is limited to.
aliases = {}  # (model, write): the write that takes its place.
sequences = {}  # write: its members, repeated.
variants = {}  # read or write: condition, both selections, whether variadic.


def listed(items):
    return "[" + ", ".join(map(str, items)) + "]"


def taken_with(resource):
    members = set(GROUPS.get(resource, resource))
    taken = {resource} | {group for group in GROUPS if members <= set(GROUPS[group])}
    while resource := UNITS.get(resource):
        taken.add(resource)
    return taken


def add_cost(model, write, header):
    """`header` begins a def whose last two template arguments are still to come."""
    resources = random.sample([*UNITS, *GROUPS], random.randint(0, 2))
    named = {name: random.randint(1, 3) for name in resources}
    micro_ops, latency = random.randint(0, 2), random.randint(0, 3)
    unsupported = model == "Fly" and write.endswith("W7")
    cycles = collections.Counter()
    for name, count in named.items():
        cycles.update({model + taken: count for taken in taken_with(name)})
    costs[model, write] = None if unsupported else (micro_ops, latency, cycles)
    lines.append(
        f"{header}{latency}, {listed(model + name for name in named)}> {{"
        f" let SchedModel = {model}; let ResourceCycles = {listed(named.values())};"
        f" let NumMicroOps = {micro_ops}; let Unsupported = {int(unsupported)}; }}"
    )


def add_sequence(name, pool):
    members, repeat = random.choices(pool, k=2), random.randint(1, 2)
    sequences[name] = members * repeat
    lines.append(f"def {name} : WriteSequence<{listed(members)}> {{ let Repeat = {repeat}; }}")
    return name


def add_variant(name, pool, kind="Write", most=2, variadic=False):
    condition = random.randrange(CONDITIONS)
    yes, no = (random.choices(pool, k=random.randint(1, most)) for _ in range(2))
    variants[name] = (condition, yes, no, variadic)
    lines.append(
        f"def {name} : Variant{kind}<[SchedVar<If{condition}, {listed(yes)}>,"
        f" SchedVar<Unless{condition}, {listed(no)}>]> {{ let Variadic = {int(variadic)}; }}"
    )
    return name


def add_model(model, writes, reads):
    lines.append(f"def {model} : SchedMachineModel;")
    lines.append(f"let SchedModel = {model} in {{")
    lines.append(f'def {model}CPU : Processor<"{model}">;')
    for unit, above in UNITS.items():
        body = f" {{ let Super = {model}{above}; }}" if above else ";"
        lines.append(f"def {model}{unit} : ProcResourceUnits{body}")
    for group, members in GROUPS.items():
        lines.append(f"def {model}{group} : ProcResGroup<{listed(model + m for m in members)}>;")
    for read in reads:
        cycles, valid = random.randint(-1, 2), random.sample(writes, random.randint(0, 2))
        advances[model, read] = (cycles, len(valid))
        body = f"let ValidWrites = {listed(valid)};"
        lines.append(f"def : ReadAdvance<{read}, {cycles}> {{ {body} }}")
    lines.append("}")
    for write in writes:
        if random.random() < 0.2:
            own = aliases[model, write] = model + write
            add_cost(model, own, f"def {own} : SchedWriteRes<")
            lines.append(f"def : SchedAlias<{write}, {own}> {{ let SchedModel = {model}; }}")
        else:
            add_cost(model, write, f"def : WriteRes<{write}, ")


def describe_target():
    """Returns the operands of each instruction on each model."""
    for n in range(CONDITIONS):
        lines.append(f'def If{n} : SchedCondition<"Bits >> {n} & 1">;')
        lines.append(f'def Unless{n} : SchedCondition<"~Bits >> {n} & 1">;')
    lines.append('def : PredicateProlog<"const int64_t Bits = MI->getOperand(0).getImm();">;')
    writes, reads = [f"W{n}" for n in range(12)], [f"R{n}" for n in range(3)]
    lines.extend(f"def {write} : SchedWrite;" for write in writes)
    lines.extend(f"def {read} : SchedRead;" for read in reads)
    for model in MODELS:
        add_model(model, writes, reads)

    plain = writes + [add_sequence(f"S{n}", writes) for n in range(4)]
    inner = [add_variant(f"V{n}", plain) for n in range(3)]
    inner.append(add_sequence("SV", inner))
    varying = inner + [add_variant(f"VV{n}", inner + plain[:2]) for n in range(3)]
    splitting = add_variant("Split", plain, most=3, variadic=True)
    reads.append(add_variant("RV", list(reads), kind="Read", most=1))

    def pick_operands(vary):
        chosen = random.choices(plain, k=random.randint(0 if vary else 1, 2))
        if vary:
            chosen.insert(random.randint(0, len(chosen)), random.choice(varying + [splitting]))
        return chosen + random.choices(reads if vary else reads[:-1], k=random.randint(0, 2))

    operands = {}
    for n in range(72):
        name, vary = f"I{n:02}", n % 3 == 0
        if n % 8 == 7:
            lines.append(f"def Itin{n} : InstrItinClass;")
            generic, field = None, f"Itinerary = Itin{n}"
        else:
            # One instruction uses every write: an alias of an unused write is an error.
            generic = writes if n == 1 else pick_operands(vary)
            field = f"SchedRW = {listed(generic)}"
        lines.append(f'def {name} : Instruction {{ let Namespace = "Seeded"; let {field}; }}')
        for model in MODELS:
            own = generic
            if not generic or random.random() < 0.25:
                # A class that varies on all processors must vary under an override too.
                own = pick_operands(vary or random.random() < 0.3)
                head = f"InstRW<(instrs {name})" if generic else f"ItinRW<[Itin{n}]"
                lines.append(f"def : {head}, {listed(own)}> {{ let SchedModel = {model}; }}")
            operands[name, model] = own
    return operands


def selected(variant, bits):
    condition, yes, no, _ = variants[variant]
    return yes if bits >> condition & 1 else no


def leaves(rw, bits):
    members = selected(rw, bits) if rw in variants else sequences.get(rw)
    return [leaf for member in members for leaf in leaves(member, bits)] if members else [rw]


def summarize(model, operands, bits):
    split = []
    for rw in operands:
        split += selected(rw, bits) if rw in variants and variants[rw][3] else [rw]
    steps = [
        [costs[model, aliases.get((model, leaf), leaf)] for leaf in leaves(rw, bits)]
        for rw in split
        if rw[0] != "R"
    ]
    every = [cost for operand in steps for cost in operand]
    if None in every:
        return "unsupported"
    text = f"{sum(cost[0] for cost in every)} micro-ops;"
    text += "".join(f" latency {sum(cost[1] for cost in operand)}" for operand in steps)
    cycles = sum((cost[2] for cost in every), collections.Counter())
    text += "".join(f" {name}*{count}" for name, count in sorted(cycles.items()))
    for use, read in enumerate(rw for rw in split if rw[0] == "R"):
        early, writers = advances[model, leaves(read, bits)[0]]
        text += f" use {use} by {early}" * max(writers, 1)
    return text


def print_description(_):
    print(*lines, sep="\n")


def print_model(operands):
    for (name, model), rws in operands.items():
        for bits in range(1 << CONDITIONS):
            print(f'{{"{model}", Seeded::{name}, {bits}, "{summarize(model, rws, bits)}"}},')


def main(what):
    random.seed(5)
    {"description": print_description, "model": print_model}[what](describe_target())


if __name__ == "__main__":
    main(*sys.argv[1:])
