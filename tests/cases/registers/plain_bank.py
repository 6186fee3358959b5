"""plain_bank.py describe SEED | check SEED OUT.inc DEBUG.log

`describe` prints a seeded register file: leaves, pairs of leaves, pairs of pairs, registers with a
single part, ad-hoc aliases, overlapping tuples and random classes.

`check` reads back what -gen-register-info wrote for it, and recomputes, in the plainest way and
from the registers' sub-registers and units alone, what the fast passes of the bank compute: the
classes that inference adds with their names and order, the sub-class relations, the unit weights,
the pressure sets and the debug trace of both. It prints each disagreement.
"""

import functools
import random
import re
import sys

INDICES = ["lo", "hi", "pa", "pb", "w", "t0", "t1", "t2"]


def describe(seed):
    rand = random.Random(seed)
    lines = ['include "Target.rdl"', f"def Plain{seed} : Target;"]
    lines += [f"def {index} : SubRegIndex;" for index in INDICES]

    leaves = [f"L{n}" for n in range(rand.randint(3, 12))]
    for n, leaf in enumerate(leaves):
        alias = f" let Aliases = [{rand.choice(leaves[:n])}];" if n and rand.random() < 0.15 else ""
        lines.append(f"def {leaf} : Register {{{alias} }}")

    shuffled = rand.sample(leaves, len(leaves))
    pairs = [f"P{n}" for n in range(rand.randint(0, len(leaves) // 2))]
    for n, pair in enumerate(pairs):
        lines.append(f'def {pair} : CompoundRegister<"", [lo, hi], '
                     f'[{shuffled[2 * n]}, {shuffled[2 * n + 1]}]>;')
    quads = [f"Q{n}" for n in range(rand.randint(0, len(pairs) // 2))]
    for n, quad in enumerate(quads):
        lines.append(f'def {quad} : CompoundRegister<"", [pa, pb], [{pairs[2 * n]}, '
                     f'{pairs[2 * n + 1]}]> {{ let CoveredBySubRegs = {rand.randint(0, 1)}; }}')
    registers = leaves + pairs + quads
    for n in range(rand.randint(0, 2)):
        lines.append(f"def W{n} : Register {{ let SubRegIndices = [w]; "
                     f"let SubRegs = [{rand.choice(registers)}]; }}")
        registers.append(f"W{n}")

    tuples = []
    if rand.random() < 0.6:
        count = rand.randint(2, len(leaves) - 1)
        lines.append(f"def Twos : RegisterTuples<[t0, t1], [(add {', '.join(leaves[:count])}), "
                     f"(add {', '.join(leaves[1:count + 1])})]>;")
        tuples.append("Twos")
    if rand.random() < 0.3 and len(leaves) >= 4:
        parts = [", ".join(leaves[k:k + rand.randint(1, len(leaves) - 2)]) for k in range(3)]
        lines.append(f"def Threes : RegisterTuples<[t0, t1, t2], "
                     f"[(add {parts[0]}), (add {parts[1]}), (add {parts[2]})]>;")
        tuples.append("Threes")

    for n in range(rand.randint(1, 7)):
        pool = rand.choice([leaves, pairs or leaves, registers + tuples, tuples or leaves,
                            quads or leaves])
        members = rand.sample(pool, rand.randint(0 if rand.random() < 0.05 else 1, len(pool)))
        size = rand.choice([0, 0, 64, 128])
        alignment = rand.choice([8, 32, 0 if rand.random() < 0.1 else 8])
        lines.append(f"def C{n} : RegisterClass<[i32], (add {', '.join(members)})> {{ "
                     f"let Size = {size}; let Alignment = {alignment}; "
                     f"let isAllocatable = {int(rand.random() < 0.8)}; }}")
    return "\n".join(lines)


# Reading the generated text back.

def section(text, name):
    return re.search(rf"#ifdef {name}\n(.*?)#endif // {name}", text, re.S)[1]


def array(source, name):
    body = re.search(rf"{re.escape(name)}\[\]\s*=\s*\{{\n(.*?)\n\}};", source, re.S)[1]
    return [item.strip() for item in re.sub(r"/\*.*?\*/", "", body).split(",") if item.strip()]


def unit_list(diffs, offset, start):
    """A unit list has at least one element, and its first difference may be 0."""
    units, value = [], start
    while True:
        value = (value + diffs[offset]) & 0xFFFF
        units.append(value)
        offset += 1
        if diffs[offset] == 0:
            return units


def terminated(table, offset, end=0):
    items = []
    while table[offset] != end:
        items.append(table[offset])
        offset += 1
    return items


class Register:
    def __init__(self, number, name):
        self.number, self.name = number, name


class Generated:
    def __init__(self, text):
        enums = section(text, "GET_REGINFO_ENUM")
        self.mc = section(text, "GET_REGINFO_MC_DESC")
        self.target = section(text, "GET_REGINFO_TARGET_DESC")

        registers = enums.split("// Register classes")[0]
        numbers = dict(re.findall(r"^  (\w+) = (\d+),$", registers, re.M))
        self.numbers = {name: int(number) for name, number in numbers.items()}
        indices = enums.split("// Subregister indices")[1:]
        self.index_names = {int(n): name for name, n in re.findall(r"^  (\w+),\t// (\d+)$",
                                                                   "".join(indices), re.M)}
        self.num_units = int(re.search(r"RegUnitRoots, (\d+),", self.mc)[1])

        diffs = [int(x) for x in array(self.mc, "RegDiffLists")]
        index_lists = [int(x) for x in array(self.mc, "SubRegIdxLists")]
        rows = re.findall(r"\{ (\d+), (\d+), (\d+), (\d+), (\d+), (\d+) \}",
                          self.mc.split("// Descriptors")[1].split("};")[0])
        self.registers = {}
        for name, number in self.numbers.items():
            row = [int(x) for x in rows[number]]
            reg = Register(number, name)
            subs, value = [], number
            for diff in terminated(diffs, row[1]):
                value = (value + diff) & 0xFFFF
                subs.append(value)
            reg.parts = sorted(zip(terminated(index_lists, row[3]), subs))
            reg.units = set(unit_list(diffs, row[4] >> 4, (row[4] & 15) * number))
            self.registers[number] = reg

        self.classes = []
        for name, alloc in re.findall(r"\{ (\w+), \w+Bits, \d+, \d+, sizeof\(\w+\), [\w:]+, "
                                      r"\d+, \d+, -?\d+, (\d) \},", self.mc):
            order = re.search(rf"const MCPhysReg {re.escape(name)}\[\] = \{{\n    (.*?)\n  \}};",
                              self.mc, re.S)[1]
            members = sorted({self.numbers[m.split("::")[-1]] for m in order.split(", ") if m})
            self.classes.append((name, tuple(members), alloc == "1"))


# Class inference, sorting and sub-classes.

class Class:
    def __init__(self, name, members, size, alignment):
        self.name, self.members, self.size, self.alignment = name, tuple(members), size, alignment
        self.with_index = {}
        self.led_from = {}


def infer_classes(gen, records, problems):
    classes = [Class(name, dict((c[0], c[1]) for c in gen.classes)[name], size, alignment)
               for name, size, alignment in sorted(records)]
    by_key = {}
    for rc in classes:
        by_key.setdefault((rc.members, rc.size, rc.alignment), rc)

    def sub_class(parent, members, name):
        key = (tuple(members), parent.size, parent.alignment)
        if key not in by_key:
            by_key[key] = Class(name, members, parent.size, parent.alignment)
            classes.append(by_key[key])
        return by_key[key]

    def with_sub_registers(rc):
        having = {}
        for reg in rc.members:
            for index, _ in gen.registers[reg].parts:
                having.setdefault(index, []).append(reg)
        for index in sorted(having):
            rc.with_index[index] = rc if len(having[index]) == len(rc.members) else sub_class(
                rc, having[index], f"{rc.name}_with_{gen.index_names[index]}")

    def common(rc):
        for other in list(classes):
            shared = sorted(set(rc.members) & set(other.members))
            if other is rc or not shared:
                continue
            parent, rest = (other, rc) if (other.size, other.alignment) > (rc.size, rc.alignment) \
                else (rc, other)
            sub_class(parent, shared, f"{parent.name}_and_{rest.name}")

    def matching(rc, first):
        for index in sorted(gen.index_names):
            if rc.with_index.get(index) is not rc:
                continue
            pairs = [(reg, dict(gen.registers[reg].parts)[index]) for reg in rc.members]
            for candidate in classes[first:len(classes)]:
                supers = sorted({reg for reg, sub in pairs if sub in candidate.members})
                if len(supers) == len(pairs):
                    candidate.led_from.setdefault(index, []).append(rc)
                elif supers:
                    sub_class(rc, supers, f"{rc.name}_with_{gen.index_names[index]}_in_"
                              f"{candidate.name}")

    last_old, visited = len(classes) - 1, 0
    while visited < len(classes):
        rc = classes[visited]
        with_sub_registers(rc)
        common(rc)
        matching(rc, 0)
        if visited == last_old:
            last_new = len(classes) - 1
            for older in classes[:last_old + 1]:
                matching(older, last_old + 1)
            last_old = last_new
        visited += 1

    def before(a, b):
        ka = (a.size, a.alignment, -len(a.members), a.name.encode())
        kb = (b.size, b.alignment, -len(b.members), b.name.encode())
        return (ka > kb) - (ka < kb)

    classes.sort(key=functools.cmp_to_key(before))
    for number, rc in enumerate(classes):
        rc.number = number

    def contains(big, small):
        return (big.alignment != 0 and small.alignment % big.alignment == 0 and
                big.size <= small.size and set(small.members) <= set(big.members))

    for rc in reversed(classes):
        rc.subs = {rc.number}
        for later in classes[rc.number + 1:]:
            if later.number not in rc.subs and contains(rc, later):
                rc.subs |= later.subs
        for earlier in reversed(classes[:rc.number] if rc.alignment else []):
            if not contains(rc, earlier):
                break
            rc.subs.add(earlier.number)
    for rc in classes:
        rc.supers = [other for other in classes if rc.number in other.subs and other is not rc]

    expect(problems, "classes", [(c[0], c[1]) for c in gen.classes],
           [(rc.name, rc.members) for rc in classes])
    if problems:
        return

    def mask_bits(line):
        words = [int(word, 16) for word in re.findall(r"0x([0-9a-f]+)", line)]
        return {bit + 32 * n for n, word in enumerate(words)
                for bit in range(32) if word >> bit & 1}

    for rc in classes:
        masks = re.search(rf"uint32_t {re.escape(rc.name)}SubClassMask\[\] = \{{\n(.*?)\n\}};",
                          gen.target, re.S)[1].split("\n")
        expect(problems, f"sub-classes of {rc.name}", mask_bits(masks[0]), rc.subs)
        led_from = {line.split("// ")[1]: mask_bits(line) for line in masks[1:]}
        expect(problems, f"classes leading into {rc.name}", led_from,
               {gen.index_names[i]: {c.number for c in rcs} for i, rcs in rc.led_from.items()})
        listed = re.search(rf"\*const {re.escape(rc.name)}Superclasses\[\] = \{{\n(.*?)  nullptr",
                           gen.target, re.S)
        expect(problems, f"super-classes of {rc.name}",
               re.findall(r"&(?:\w+::)?(\w+)RegClass", listed[1]) if listed else [],
               [other.name for other in rc.supers])

    if gen.index_names:
        table = re.search(r"Table\[\d+\]\[\d+\] = \{\n(.*?)\n  \};", gen.target, re.S)[1]
        rows = [[int(x) for x in re.findall(r"^      (\d+),", row, re.M)]
                for row in table.split("    },")[:-1]]
        expect(problems, "classes with sub-registers", rows,
               [[rc.with_index[i].number + 1 if i in rc.with_index else 0
                 for i in sorted(gen.index_names)] for rc in classes])


# Unit weights and pressure sets.

def weigh_units(gen, trace):
    registers = gen.registers
    weight = [0] * gen.num_units
    last = len(registers)

    leader = list(range(last + 1))

    def find(n):
        while leader[n] != n:
            n = leader[n]
        return n

    def join(a, b):
        a, b = sorted((find(a), find(b)))
        leader[b] = a

    allocatable = set()
    for _, members, is_allocatable in gen.classes:
        if is_allocatable and members:
            allocatable.update(members)
            for member in members:
                join(members[0], member)
    for number in registers:
        if number not in allocatable:
            join(0, number)
    set_numbers = {}
    for n in range(last + 1):
        set_numbers.setdefault(find(n), len(set_numbers))
    sets = [{"regs": [], "weight": 0, "determining": set()} for _ in set_numbers]
    set_of = {}
    for number in range(1, last + 1):
        set_of[number] = sets[set_numbers[find(number)]]
        set_of[number]["regs"].append(registers[number])

    def reg_weight(reg):
        return sum(weight[unit] for unit in reg.units)

    def compute_set_weights():
        for n, uber in enumerate(sets[1:], 1):
            heaviest = 0
            for reg in uber["regs"]:
                for unit in sorted(reg.units):
                    weight[unit] = weight[unit] or 1
                heaviest = max(heaviest, reg_weight(reg))
            if uber["weight"] != heaviest:
                trace.append(f"UberSet {n} Weight {heaviest}" +
                             "".join(" " + reg.name for reg in uber["regs"]))
                uber["weight"] = heaviest
            for reg in uber["regs"]:
                if len(reg.units) == 1 and reg_weight(reg) == uber["weight"]:
                    uber["determining"] |= reg.units

    def normalize(reg, seen, normal_units):
        if reg.number in seen:
            return False
        seen.add(reg.number)
        changed = False
        for _, sub in reg.parts:
            changed = normalize(registers[sub], seen, normal_units) or changed
        inherited = set().union(*(registers[sub].units for _, sub in reg.parts)) - reg.units
        if inherited:
            reg.units |= inherited
            compute_set_weights()
        uber = set_of[reg.number]
        if uber["weight"] > reg_weight(reg):
            unit = min(reg.units)
            if len(reg.units) == 1 and unit not in normal_units | uber["determining"]:
                weight[unit] += uber["weight"] - reg_weight(reg)
                compute_set_weights()
            else:
                weight.append(uber["weight"] - reg_weight(reg))
                reg.units.add(len(weight) - 1)
            changed = True
        normal_units |= reg.units
        return changed

    compute_set_weights()
    while any([normalize(registers[n], set(), set()) for n in range(1, last + 1)]):
        pass
    return weight


def pressure_sets(gen, weight, trace, problems):
    def units_of(members):
        return sorted(set().union(*(gen.registers[m].units for m in members)))

    def prune(sets):
        kept = []
        for n, (name, units) in enumerate(sets):
            for m, (_, bigger) in enumerate(sets):
                if (m != n and set(units) <= set(bigger) and len(bigger) < len(units) + 3 and
                        weight[bigger[0]] == weight[units[0]] == weight[bigger[-1]]):
                    trace.append(f"UnitSet {n} subsumed by {m}")
                    if len(name) < len(sets[m][0]):
                        sets[m][0] = name
                    break
            else:
                kept.append(n)
        return [sets[n] for n in kept]

    sets = []
    for name, members, is_allocatable in gen.classes:
        if is_allocatable and members and all(s[1] != units_of(members) for s in sets):
            sets.append([name, units_of(members)])
    sets = prune(sets)
    pruned = len(sets)
    for first in range(pruned):
        for second in range(first + 1, pruned):
            if not set(sets[first][1]) & set(sets[second][1]):
                continue
            union = sorted(set(sets[first][1]) | set(sets[second][1]))
            if all(s[1] != union for s in sets):
                sets.append([f"{sets[first][0]}+{sets[second][0]}", union])
    sets = prune(sets)

    entries = [[n for n, s in enumerate(sets) if is_allocatable and members and
                set(units_of(members)) <= set(s[1])] for _, members, is_allocatable in gen.classes]
    unit_entries = []
    for unit in range(gen.num_units):
        holders = [n for n, s in enumerate(sets) if unit in s[1]]
        if holders not in entries:
            entries.append(holders)
        unit_entries.append(entries.index(holders))
    order = sorted(range(len(sets)), key=lambda n: len(sets[n][1]))
    position = {n: p for p, n in enumerate(order)}

    target = gen.target
    expect(problems, "pressure set names", re.findall(r'^    "(.*)",$', target, re.M),
           [sets[n][0] for n in order])
    expect(problems, "pressure set limits",
           [int(x) for x in re.findall(r"^    (\d+),  \t// ", target, re.M)],
           [sum(weight[u] for u in sets[n][1]) for n in order])
    table = re.search(r"RUWeightTable\[\] = \{\n    (.*?)\};", target)
    expect(problems, "unit weights", [int(x) for x in table[1].split(", ") if x] if table else None,
           weight[:gen.num_units] if max(weight[:gen.num_units]) > 1 else None)
    expect(problems, "class weights",
           [tuple(map(int, row))
            for row in re.findall(r"^    \{(\d+), (\d+)\},  \t// ", target, re.M)],
           [(sum(weight[u] for u in gen.registers[members[0]].units),
             sum(weight[u] for u in units_of(members))) if members else (0, 0)
            for _, members, _ in gen.classes])

    ids = [int(x) for x in array(target, "RCSetsTable")]
    starts = {}
    for name in ("RCSetStartTable", "RUSetStartTable"):
        row = re.search(rf"{name}\[\] = \{{\n    (.*?)\}};", target)[1]
        starts[name] = [int(x) for x in row.split(",") if x]
    expect(problems, "pressure sets of classes",
           [terminated(ids, start, -1) for start in starts["RCSetStartTable"]],
           [sorted(position[n] for n in entries[k]) for k in range(len(gen.classes))])
    expect(problems, "pressure sets of units",
           [terminated(ids, start, -1) for start in starts["RUSetStartTable"]],
           [sorted(position[n] for n in entries[unit_entries[u]]) for u in range(gen.num_units)])


def expect(problems, what, got, wanted):
    if got != wanted:
        problems.append(f"{what}: got {got}, expected {wanted}")


def check(seed, output, log):
    gen = Generated(open(output).read())
    records = [(name, int(size) or 32, int(alignment)) for name, size, alignment in re.findall(
        r"def (C\d+) : .*let Size = (\d+); let Alignment = (\d+);", describe(seed))]
    problems, trace = [], []
    infer_classes(gen, records, problems)
    weight = weigh_units(gen, trace)
    pressure_sets(gen, weight, trace, problems)
    written = [line for line in open(log).read().splitlines()
               if line.startswith("UberSet") or " subsumed by " in line]
    expect(problems, "debug trace", written, trace)
    for problem in problems:
        print(f"seed {seed}: {problem}")


if __name__ == "__main__":
    if sys.argv[1] == "describe":
        print(describe(int(sys.argv[2])))
    else:
        check(int(sys.argv[2]), sys.argv[3], sys.argv[4])
