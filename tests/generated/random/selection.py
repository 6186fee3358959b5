"""Selection patterns: instructions with patterns of their own and Pattern records, over plain
nodes, the target's own nodes (perhaps from the global namespace, perhaps of a class template),
fragments with predicates, constants with conditions, condition codes and value types, transforms,
complex patterns whose select function may be a template, intrinsics, predicates and
AddedComplexity."""

from spelling import definition, rdl_string, reference

BINARY = ["add", "sub", "mul", "and", "or", "xor", "sdiv", "udiv", "srem", "urem", "smulhigh", "umulhigh"]
SHIFTS = ["shl", "sshr", "ushr", "rotl", "rotr"]


def draw(d):
    rng = d.rng
    gpr = reference(d.gpr, "RegisterClass")
    pieces = []  # (source with $a, $b, and the form: rr, ri, r)
    nodes = []
    # All or none, as a namespace of that name in both places would make each use ambiguous.
    space = rng.choice(["", "", "::"]) + f"{d.ns}ISD"
    for number in range(rng.randint(0, 2)):
        node = d.names.any("node")
        properties = rng.choice(["", ", [SDNPCommutative]", ", [SDNPHasChain]"])
        if "Chain" in properties:
            continue
        d.add(f"def {definition(node)} : SDNode<\"{space}::NODE{number}\", IntegerBinary{properties}> "
              f"{{ let SDClass = {rdl_string(node_class(d))}; }}")
        nodes.append(reference(node, "SDNode"))
    operators = rng.sample(BINARY, rng.randint(1, 5)) + nodes
    for operator in operators:
        pieces.append((f"({operator} {gpr}:$a, {gpr}:$b)", "rr"))
    if nodes and rng.random() < 0.5:
        # A predicate casts the node to its class.
        fragment = d.names.any("frag")
        d.add(f"def {definition(fragment)} : PatFrag<(ops node:$x, node:$y), ({rng.choice(nodes)} node:$x, node:$y), "
              f"[{{ return N->Operands[0] != N->Operands[1]; }}]>;")
        pieces.append((f"({reference(fragment, 'PatFrag')} {gpr}:$a, {gpr}:$b)", "rr"))
    if rng.random() < 0.3:
        pieces.append((f"(compare {gpr}:$a, {gpr}:$b, {reference(condition(d), 'CondCode')})", "rr"))
    if rng.random() < 0.3:
        pieces.append((f"(sext_from {gpr}:$a, {reference(value_type(d), 'ValueType')})", "r"))
    for operator in rng.sample(SHIFTS + BINARY[:3], rng.randint(0, 3)):
        # A shift leaves the type of its distance open.
        pieces.append((f"({operator} {gpr}:$a, (i32 imm:$n))", "ri"))
    if rng.random() < 0.5:
        fragment = d.names.any("frag")
        d.add(f"def {definition(fragment)} : PatFrag<(ops node:$x, node:$y), (add node:$x, (shl node:$y, (i32 2))), "
              f"[{{ return N->Operands.size() == 2; }}]>;")
        pieces.append((f"({reference(fragment, 'PatFrag')} {gpr}:$a, {gpr}:$b)", "rr"))
    small = None
    if rng.random() < 0.5:
        small = d.names.any("small")
        d.add(f"def {definition(small)} : ConstantWhere<i32, [{{ return Imm >= -8 && Imm < 8; }}]>;")
        pieces.append((f"(xor {gpr}:$a, {reference(small, 'PatFrag')}:$n)", "ri"))
    if rng.random() < 0.2:
        pieces.append((f"(i32 (bitconvert {gpr}:$a))", "r"))
    if rng.random() < 0.3:
        intrinsic = f"int_{d.prefix}_select"
        d.add(f"def {intrinsic} : Intrinsic<[Int32], [Int32, Int32], [IntrNoMem]> {{ "
              f"let TargetPrefix = {rdl_string(d.prefix)}; let isTarget = 1; }}")
        pieces.append((f"({intrinsic} {gpr}:$a, {gpr}:$b)", "rr"))
    transform = None
    if rng.random() < 0.5:
        transform = d.names.any("xform")
        d.add(f"def {definition(transform)} : SDNodeXForm<imm, [{{ return makeImmediate(N->getSExtValue() + 1, MVT::i32); }}]>;")

    forms = {"rr": f"(ins {gpr}:$a, {gpr}:$b)", "ri": f"(ins {gpr}:$a, i32imm:$n)", "r": f"(ins {gpr}:$a)"}
    for number, (source, form) in enumerate(pieces):
        name = d.names.any("SEL")
        fields = [f"let Namespace = {rdl_string(d.ns)};", "let isCodeGenOnly = 1;", "let isPseudo = 1;",
                  "let hasSideEffects = 0;", "let mayLoad = 0;", "let mayStore = 0;"]
        complexity = rng.choice([0, 0, 1, 1000])
        predicates = ""
        if d.predicates and rng.random() < 0.3:
            predicates = f" let Predicates = [{reference(rng.choice(d.predicates), 'Predicate')}];"
        if rng.random() < 0.6:
            fields.append(f"let Pattern = [(set {gpr}:$d, {source})];")
            fields.append(f"let AddedComplexity = {complexity};")
            own = True
        else:
            own = False
        d.add(f"def {definition(name)} : Instruction<(outs {gpr}:$d), {forms[form]}, \"sel{number} $d\"> "
              f"{{ {' '.join(fields)}{predicates} }}")
        if own:
            continue
        operands = {"rr": f"{gpr}:$a, {gpr}:$b", "ri": f"{gpr}:$a, imm:$n", "r": f"{gpr}:$a"}[form]
        if form == "ri" and transform and rng.random() < 0.5:
            operands = f"{gpr}:$a, ({reference(transform, 'SDNodeXForm')} imm:$n)"
        d.add(f"def : Pattern<{source}, ({reference(name, 'Instruction')} {operands})> "
              f"{{ let AddedComplexity = {complexity};{predicates} }}")
    if rng.random() < 0.3:
        draw_complex(d, gpr)


# Names that the consumer knows. The odd ones, drawn now and then, are no identifiers, and must be
# refused where the table writes them.
CONDITIONS = ["EQ", "NE", "SignedLT", "SignedGE", "UnsignedLT", "UnsignedGE"]
ODD_CONDITIONS = ["LT-signed", "union", "2GE"]
ODD_VALUE_TYPES = ["small-int", "int", "8bit"]


def sometimes_odd(d, plain, odd, record_class):
    """One of the `plain` names; now and then a new record of `record_class` named by one of `odd`,
    which C++ cannot spell."""
    if d.rng.random() < 0.05:
        name = d.rng.choice(odd)
        if name not in d.names.taken:
            d.names.taken.add(name)
            d.add(f"def {definition(name)} : {record_class};")
            return name
    return d.rng.choice(plain)


def condition(d):
    """A condition code."""
    return sometimes_odd(d, CONDITIONS, ODD_CONDITIONS, "CondCode")


def value_type(d):
    """A type narrower than i32."""
    return sometimes_odd(d, ["i1", "i8", "i16"], ODD_VALUE_TYPES, "ValueType<2>")


def node_class(d):
    """The class of a target node: the plain one, or a template, perhaps from the global
    namespace; now and then one that C++ cannot spell."""
    if d.rng.random() < 0.05:
        return d.rng.choice(["Bump-Node", "Sized<32", "Sized<union>"])
    return d.rng.choice(["SDNode", "SDNode", "Sized<32>", "::Nodes::Sized<8, 2>"])


def draw_complex(d, gpr):
    """A load through an address that a C++ function of the selector takes apart."""
    address = d.names.any("addr")
    function = d.rng.choice(["SelectAddress", "SelectAddress", "SelectAddress<4>", "SelectScaled<2, true>"])
    d.add(f"def {definition(address)} : ComplexPattern<iPTR, 2, {rdl_string(function)}> {{ let RootNodes = [add]; }}")
    memory = d.names.plain("memop")
    d.add(f"def {memory} : Operand<i32, (ops {gpr}, i32imm)>;")
    load = d.names.any("LOAD")
    d.add(f"def {definition(load)} : Instruction<(outs {gpr}:$d), (ins {memory}:$p), \"load $d\"> {{ "
          f"let Namespace = {rdl_string(d.ns)}; let isCodeGenOnly = 1; let isPseudo = 1; let hasSideEffects = 0; "
          f"let mayLoad = 1; "
          f"let mayStore = 0; let Pattern = [(set {gpr}:$d, (load32 {reference(address, 'ComplexPattern')}:$p))]; }}")
