"""Registers: plain ones with alternative names and aliases, pairs and quads made of them, tuples,
classes built with every set operator, alternative orders and callee-saved sets."""

from spelling import definition, free, is_cpp_identifier, rdl_string, reference, text

SET_OPERATORS = ["add", "sub", "and", "shl", "trunc", "rotl", "rotr", "decimate", "interleave"]


def draw(d):
    rng = d.rng
    d.stray = d.clash.random() < 0.05
    count = rng.choice([1, 2, 4, rng.randint(3, 12), 32, 70])
    ways = []
    if rng.random() < 0.4:
        ways = [d.names.any("Abi") for _ in range(rng.randint(1, 2))]
        for way in ways:
            d.add(f"def {definition(way)} : RegAltNameIndex {{ let Namespace = {rdl_string(d.ns)}; }}")
    d.add(f"let Namespace = {rdl_string(d.ns)} in {{")
    d.regs = []
    # Numbering flavours in which no register has a number: an empty second one, or every one.
    sparse = d.extra.random() < 0.25
    for number in range(count):
        name = d.names.meeting("R")
        d.regs.append(name)
        fields = [f"let HWEncoding = {rng.choice([number, number, 65535, 0])};"]
        if rng.random() < 0.5:
            fields.append(f"let DwarfNumbers = [{number}{', -1' if sparse else ''}];")
        elif sparse:
            fields.append("let DwarfNumbers = [-1, -1];")
        if ways:
            names = ", ".join(rdl_string(f"{way.lower()}{number}") for way in ways)
            fields.append(f"let AltNames = [{names}];")
            fields.append(f"let RegAltNameIndices = [{', '.join(reference(way, 'RegAltNameIndex') for way in ways)}];")
        if rng.random() < 0.1:
            fields.append(f"let CostPerUse = {rng.randint(1, 3)};")
        asm = rng.choice([f"r{number}", f"rü{number}", "", text(rng)]) if rng.random() < 0.2 else f"r{number}"
        d.add(f"  def {definition(name)} : Register<{rdl_string(asm)}> {{ {' '.join(fields)} }}")
    d.flags = d.names.plain("FLAGS")
    aliased = f" let Aliases = [{reference(d.regs[0], 'Register')}];" if rng.random() < 0.3 else ""
    d.add(f"  def {d.flags} : Register<\"flags\"> {{{aliased} }}")

    d.gpr = d.names.class_name("GPR")
    d.add(f"  def {definition(d.gpr)} : RegisterClass<[i32], (add {members(d.regs)})>{alt_orders(d)}")
    d.classes = {d.gpr: ("i32", list(d.regs))}
    d.flag_class = d.names.plain("CCR")
    d.add(f"  def {d.flag_class} : RegisterClass<[i32], (add {d.flags})> {{ let CopyCost = -1; let isAllocatable = 0; }}")
    for _ in range(rng.randint(0, 3)):
        derived_class(d)
    d.pairs = []
    if count >= 2 and rng.random() < 0.5:
        draw_pairs(d)
    d.add("}")
    d.tuple_meets = None
    if count >= 3 and rng.random() < 0.3:
        draw_tuples(d)
    stray_register(d)
    if rng.random() < 0.5:
        saved = d.names.any("CSR")
        d.add(f"def {definition(saved)} : CalleeSavedRegs<(add {members(d.regs[-rng.randint(1, count):])})>;")


def members(regs):
    return ", ".join(reference(reg, "Register") for reg in regs)


def alt_orders(d):
    rng = d.rng
    if rng.random() > 0.3:
        return ";"
    orders = [f"(rotl {reference(d.gpr, 'RegisterClass')}, {rng.randint(0, 3)})"]
    if len(d.regs) > 1 and rng.random() < 0.5:
        orders.append(f"(trunc {reference(d.gpr, 'RegisterClass')}, 1)")
    return f" {{ let AltOrders = [{', '.join(orders)}]; let AltOrderSelect = [{{ return MF.OptimizeForSize; }}]; }}"


def derived_class(d):
    """A class made of the first one with a set operator; its members are computed here too."""
    rng = d.rng
    regs = d.regs
    gpr = reference(d.gpr, "RegisterClass")
    operator = rng.choice(SET_OPERATORS)
    n = rng.randint(0, len(regs))
    if operator == "add":
        expression, result = f"(add {members(regs[::-1])})", regs[::-1]
    elif operator == "sub":
        expression, result = f"(sub {gpr}, {members(regs[:n]) or gpr})", regs[n:] if n else []
    elif operator == "and":
        expression, result = f"(and {gpr}, (add {members(regs[n:]) or members(regs)}))", regs[n:] or regs
    elif operator == "shl":
        expression, result = f"(shl {gpr}, {n})", regs[n:]
    elif operator == "trunc":
        expression, result = f"(trunc {gpr}, {n})", regs[:n]
    elif operator == "rotl":
        n %= len(regs)
        expression, result = f"(rotl {gpr}, {n})", regs[n:] + regs[:n]
    elif operator == "rotr":
        n %= len(regs)
        expression, result = f"(rotr {gpr}, {n})", regs[len(regs) - n:] + regs[:len(regs) - n]
    elif operator == "decimate":
        step = rng.randint(1, 3)
        expression, result = f"(decimate {gpr}, {step})", regs[::step]
    else:
        expression, result = f"(interleave (trunc {gpr}, {n}), (shl {gpr}, {n}))", interleave(regs[:n], regs[n:])
    if not result:
        return
    name = d.names.class_name("Sub", list(d.classes))
    d.classes[name] = ("i32", result)
    priority = rng.choice([0, 0, 63])
    d.add(f"  def {definition(name)} : RegisterClass<[i32], {expression}> {{ let AllocationPriority = {priority}; }}")


def interleave(first, second):
    merged = []
    for index in range(max(len(first), len(second))):
        merged += first[index:index + 1] + second[index:index + 1]
    return merged


def draw_pairs(d):
    """Pairs of neighbouring registers, and with four or more registers quads of pairs."""
    rng = d.rng
    lo, hi = d.names.plain("lo"), d.names.plain("hi")
    d.add(f"  def {lo} : SubRegIndex<0, 32>;")
    d.add(f"  def {hi} : SubRegIndex<32, 32>;")
    for first in range(0, len(d.regs) - 1, 2):
        name = d.names.any("D")
        parts = members(d.regs[first:first + 2])
        d.add(f"  def {definition(name)} : CompoundRegister<\"d{first // 2}\", [{lo}, {hi}], [{parts}]>;")
        d.pairs.append(name)
    d.pair_class = d.names.any("Pairs")
    d.add(f"  def {definition(d.pair_class)} : RegisterClass<[i64], (add {members(d.pairs)})>;")
    d.classes[d.pair_class] = ("i64", list(d.pairs))
    if len(d.pairs) >= 2 and rng.random() < 0.6:
        low, high = d.names.plain("low"), d.names.plain("high")
        d.add(f"  def {low} : SubRegIndex<0, 64>;")
        d.add(f"  def {high} : SubRegIndex<64, 64>;")
        if rng.random() < 0.5:
            d.add(f"  def {d.names.plain('third')} : NestedSubRegIndex<{high}, {lo}>;")
        if d.names.meet and d.extra.random() < 0.5:
            # Named as the index made up for the part lo of the part low would be.
            d.names.taken.add(f"{low}_then_{lo}")
            d.add(f"  def {low}_then_{lo} : SubRegIndex<0, 16>;")
        quads = []
        for first in range(0, len(d.pairs) - 1, 2):
            name = d.names.any("Q")
            parts = members(d.pairs[first:first + 2])
            d.add(f"  def {definition(name)} : CompoundRegister<\"q{first // 2}\", [{low}, {high}], [{parts}]>;")
            quads.append(name)
        quad_class = d.names.any("Quads")
        d.add(f"  def {definition(quad_class)} : RegisterClass<[v4i32, Untyped], (add {members(quads)})>;")
        d.classes[quad_class] = ("v4i32", quads)


def draw_tuples(d):
    """Triples of registers that follow each other, named by the language after their parts."""
    indices = [d.names.plain("t") for _ in range(3)]
    for offset, index in enumerate(indices):
        d.add(f"def {index} : SubRegIndex<{32 * offset}, 32> {{ let Namespace = {rdl_string(d.ns)}; }}")
    gpr = reference(d.gpr, "RegisterClass")
    parts = ", ".join(f"(shl {gpr}, {shift})" for shift in range(3))
    name = d.names.plain("Triples")
    d.add(f"def {name} : RegisterTuples<[{', '.join(indices)}], [{parts}]>;")
    d.add(f"def {d.names.plain('TripleClass')} : RegisterClass<[Untyped], (add {name})> {{")
    d.add(f"  let Namespace = {rdl_string(d.ns)};")
    d.add("  let Size = 96;")
    d.add("}")
    meet_tuple(d)


def meet_tuple(d):
    """Now and then a record named like a register that the tuples make, which no record names: a
    sub-register index or alternate name index here, a feature or an instruction later; or one
    named like two parts that no tuple joins."""
    parts = d.regs[:3]
    if d.clash.random() > 0.25 or not all(is_cpp_identifier(part) for part in parts):
        return
    made, missed = "_".join(parts), f"{parts[0]}_{parts[2]}"
    kind = d.clash.choice(["index", "alternate", "feature", "instruction", "miss"])
    if made in d.names.taken or missed in d.names.taken:
        return
    d.names.taken.add(made)
    if kind == "index":
        d.add(f"def {made} : SubRegIndex<0, 16> {{ let Namespace = {rdl_string(d.ns)}; }}")
    elif kind == "alternate":
        d.add(f"def {made} : RegAltNameIndex {{ let Namespace = {rdl_string(d.ns)}; }}")
    elif kind == "miss":
        d.names.taken.add(missed)
        d.add(f"def {missed} : SubRegIndex<0, 16> {{ let Namespace = {rdl_string(d.ns)}; }}")
    else:
        d.tuple_meets = (kind, made)


def stray_register(d):
    """Now and then a register named like the lookup of named operands, which instr-info declares in
    the namespace of the instructions."""
    if not d.stray and d.clash.random() > 0.03:
        return
    names = free(d, ["getNamedOperandIdx"])
    if names:
        name = d.clash.choice(names)
        d.names.taken.add(name)
        d.add(f"let Namespace = {rdl_string(d.ns)} in def {name} : Register<\"stray\">;")
