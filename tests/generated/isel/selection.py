"""selection.py description|model SET: patterns for Bench.rdl, and what they make of graphs.

SET is "padded", or a seed and a number of patterns. A case is the features and a graph on one
line and the outcome on the next, in the notation of SelectionDAG.h and SelectionDAGISel.h. The
outcome comes from trying each pattern in turn on the tree.
"""

import collections
import itertools
import random
import sys

# Graphs and patterns share operations and the leaves "value", "constant" and "marker". Only
# patterns have "imm", whose detail is its fragment, and "Address". The detail of an access is its
# width. Results have instructions, "Negate", "register" and the leaves of patterns.
Node = collections.namedtuple("Node", "op type children detail name", defaults=[(), None, None])
Pattern = collections.namedtuple("Pattern", "source result features bonus", defaults=[(), 0])

INTEGERS = ["i32", "i32", "i64"]
TYPES = INTEGERS + ["f32", "f64"]
CONSTANTS = [0, 1, 4, -1, 127, 128, 255, 16384, (1 << 32) + 4]
CONDITIONS = {"imm": lambda n: True, "small": lambda n: -8 <= n < 8, "even": lambda n: n % 2 == 0}
ACCESSES = {"load": {"s8": "sload8", "32": "load32"}, "store": {"8": "store8", "32": "store32"}}
COMMUTATIVE = {"add", "and", "or", "fadd"}
LEAF_WEIGHTS = {"value": 0, "marker": 0, "constant": 5, "Address": 9}
PRICES = {"Short": (1, 2), "Long": (1, 4), "Custom": (11, 1), "Wrap": (1, 0)}  # Cost and size.


def walk(node):
    yield node
    for child in node.children:
        yield from walk(child)


def rebuild(node, change):
    return change(node._replace(children=tuple(rebuild(child, change) for child in node.children)))


def is_constant(node):
    return node.op in ("constant", "imm")


def is_address(node):
    return node.op in ("add", "or") and is_constant(node.children[1])


def can_match(node):
    """A commutative operation has its constant, if only one, on the right."""
    return node.op not in COMMUTATIVE or [*map(is_constant, node.children)] != [True, False]


# Well-typed random trees.


def operations(type):
    """Each operation that can have this type, with types for its operands or lists of markers."""
    other = random.choice(TYPES)
    if type is None:
        return {"store": [other, "i32"]}
    common = {"load": ["i32"], "select": [random.choice(INTEGERS), type, type]}
    if type not in INTEGERS:
        return common | {"fadd": [type, type], "fneg": [type]}
    return common | {
        **{op: [type, type] for op in ("add", "sub", "and", "or")},
        **({"sext": ["i32"]} if type == "i64" else {"trunc": ["i64"]}),
        "shl": [type, random.choice(INTEGERS)],
        "compare": [other, other, ["EQ", "NE"]],
        "sext_from": [type, ["i8", "i16"]],
        "pack": random.choices(INTEGERS, k=9),
    }


def random_tree(type, depth, make_leaf, parent=None):
    if isinstance(type, list):
        return Node("marker", "Other", detail=random.choice(type))
    if depth <= 0:
        return make_leaf(type)
    # An operation never lies right below itself, so no pattern can be regrouped.
    op, operands = random.choice([item for item in operations(type).items() if item[0] != parent])
    deepest = 0 if op == "pack" else depth - 1
    children = [random_tree(t, random.randint(-1, deepest), make_leaf, op) for t in operands]
    node = Node(op, type, tuple(children), random.choice([*ACCESSES.get(op, [None])]))
    return node if can_match(node) else node._replace(children=node.children[::-1])


def graph_leaf(type):
    if type in INTEGERS and random.random() < 0.6:
        return Node("constant", type, detail=random.choice(CONSTANTS))
    return Node("value", type, name=random.choice("ab"))


def random_source():
    values = []
    names = (f"v{number}" for number in itertools.count())

    def make_leaf(type):
        kind = random.choice(["value", "value", "tie", "constant", "imm", "Address"])
        earlier = [value for value in values if value.type == type]
        if kind == "tie" and earlier:
            return random.choice(earlier)
        if kind == "constant" and type in INTEGERS:
            return Node(kind, type, detail=random.choice(CONSTANTS))
        if kind == "imm" and type in INTEGERS:
            return Node(kind, type, detail=random.choice([*CONDITIONS]), name=next(names))
        if kind == "Address" and type == "i32":
            return Node(kind, type, name=next(names))
        values.append(Node("value", type, name=next(names)))
        return values[-1]

    type = random.choice(TYPES + [None])
    source = random_tree(type, random.choice([1, 2, 2, 3, 3] + [0] * bool(type)), make_leaf)
    return source if source.children or is_constant(source) else random_source()


def random_pattern(number):
    source = random_source()
    operands = []
    for leaf in {node.name: node for node in walk(source) if node.name}.values():
        if leaf.op != "Address" and random.random() < 0.2:
            leaf = Node("Negate" if leaf.op == "imm" else "Wrap", leaf.type, (leaf,))
        operands.append(leaf)
    if random.random() < 0.1:
        operands.append(Node("register", "i32", name=random.choice(["R1", "R260"])))
    random.shuffle(operands)
    # The last operand tells which pattern has won.
    operands.append(Node("constant", "i32", detail=number))
    result = Node(random.choice(["Short", "Long", "Custom"]), source.type, tuple(operands))
    features = tuple(random.sample(range(4), random.choice([0, 0, 1, 2])))
    return Pattern(source, result, features, random.choice([0, 0, 0, 0, -3, 2]))


def padded_patterns():
    """Alternatives of each kind whose sizes lie on either side of where a skip grows by a byte."""

    def padded(op, type, size, features=()):
        # An instruction takes 7 bytes and one for each operand, so a filler takes 248 and 1 more.
        a, b = (Node("value", type, name=name) for name in "ab")
        num_fillers, rest = divmod(size - 8, 249)
        fillers = [Node("Wrap", type, (a,) * 241)] * num_fillers
        if rest > 150:
            fillers, rest = fillers + [Node("Wrap", type, (a,) * (rest - 8))], 0
        result = Node("Short", type, (b, *fillers) + (a,) * rest)
        return Pattern(Node(op, type, (a, b)), result, features)

    for index, size in enumerate([127, 128, 16383, 16384]):
        # Besides the instructions, a case of an opcode holds two records and a check of the type,
        # a case of a type nothing, and a child of the scope a predicate.
        yield padded(["sub", "udiv", "urem", "srem"][index], "i32", size - 4)
        yield padded(["sdiv", "smulhigh"][index // 2], ["i32", "i64"][index % 2], size)
        yield padded("umulhigh", "i32", size - 2, (index,))


def near_match(source):
    """A graph of the shape of the source, give or take a node."""
    chosen = {}

    def instantiate(node):
        if node.op == "marker" or node.type is None:
            return node
        if random.random() < 0.06:
            return random_tree(node.type, random.randint(0, 1), graph_leaf)
        if node.op == "value":
            value = random_tree(node.type, random.randint(-1, 1), graph_leaf)
            return chosen.setdefault(node.name, value)
        if node.op == "imm":
            return Node("constant", node.type, detail=random.choice(CONSTANTS))
        if node.op == "Address":
            return Node("add", "i32", (graph_leaf("i32"), Node("constant", "i32", detail=4)))
        if node.op in COMMUTATIVE and random.random() < 0.3:
            return node._replace(children=node.children[::-1])
        return node

    return rebuild(source, instantiate)


# The naive selector.


def commuted_forms(node):
    choices = [commuted_forms(child) for child in node.children]
    orders = [choices, choices[::-1]] if node.op in COMMUTATIVE else [choices]
    forms = [node._replace(children=c) for order in orders for c in itertools.product(*order)]
    return list(filter(can_match, forms))


def with_variants(patterns):
    """Adds each commuted form that no pattern has yet; of the names only its own ties count."""

    def key(pattern):
        return pattern.features, rebuild(pattern.source, lambda node: node._replace(name=None))

    def is_covered(source, other):
        names = [node.name for node in walk(source) if node.name]
        pairs = zip(walk(source), walk(other))
        return all(own.name == theirs.name for own, theirs in pairs if names.count(own.name) > 1)

    known = collections.defaultdict(list)
    for pattern in patterns:
        known[key(pattern)].append(pattern.source)
    variants = []
    for pattern in patterns:
        for source in commuted_forms(pattern.source):
            variant = pattern._replace(source=source)
            if not any(is_covered(source, other) for other in known[key(variant)]):
                known[key(variant)].append(source)
                variants.append(variant)
    return patterns + variants


def rank(pattern):
    def weight(node):
        has_predicate = node.op in ACCESSES or node.op == "imm" and node.detail != "imm"
        return LEAF_WEIGHTS.get(node.op, 3 + has_predicate)

    prices = [PRICES[node.op] for node in walk(pattern.result) if node.op in PRICES]
    return -sum(map(weight, walk(pattern.source))) - pattern.bonus, *map(sum, zip(*prices))


def match(source, graph, named, accesses):
    if source.type != graph.type:
        return False
    if source.op == "imm" and not (is_constant(graph) and CONDITIONS[source.detail](graph.detail)):
        return False
    if source.op == "Address" and not is_address(graph):
        return False
    if source.name:
        return named.setdefault(source.name, graph) == graph
    if (source.op, source.detail) != (graph.op, graph.detail):
        return False
    if source.op in ACCESSES:
        accesses.append(graph)
    return all(match(*pair, named, accesses) for pair in zip(source.children, graph.children))


def spell(label, type, operands=()):
    suffix = "" if type in ("i32", "Other", None) else ":" + type
    return f"{label}{suffix}({', '.join(operands)})" if operands else f"{label}{suffix}"


def graph_text(node):
    operands = list(map(graph_text, node.children))
    if node.op in ACCESSES:
        return spell(f"{node.op.upper()}.{node.detail}", node.type, ["chain", *operands])
    return spell(node.op.upper() if operands else node.name or node.detail, node.type, operands)


def instruction_name(node):
    return node.op if node.op == "Wrap" else node.op + ("Value" if node.type else "Store")


def emit(node, named, flags=""):
    if node.op == "value":
        return graph_text(named[node.name])
    if node.op == "Address":
        base, offset = named[node.name].children
        return f"{graph_text(base)}, #{offset.detail}"
    if node.op == "register":
        return "%" + node.name
    if node.op == "Negate":
        return spell(f"#{-named[node.children[0].name].detail}", node.type)
    if is_constant(node):
        return spell(f"#{named.get(node.name, node).detail}", node.type)
    operands = [emit(child, named) for child in node.children]
    return spell(instruction_name(node) + flags, node.type, operands)


def memory_steps(graph, accesses):
    for access in accesses:
        yield "memory " + graph_text(access)
        # Nothing can come between an operation without a chain and its only operand.
        if access != graph and (graph.children != (access,) or graph.op in ACCESSES):
            yield "fold " + graph_text(access)
    if accesses:
        yield "chains " + ", ".join(map(graph_text, accesses))


def select(patterns, graph, features):
    for pattern in patterns:
        named, accesses = {}, []
        if features.issuperset(pattern.features) and match(pattern.source, graph, named, accesses):
            result = emit(pattern.result, named, "+chain+memory" if accesses else "")
            return "; ".join([*memory_steps(graph, accesses), result])
    return "no match"


# Output.


def pattern_text(node, is_result):
    if node.op == "marker":
        return node.detail
    if node.op in ("value", "Address"):
        return f"{node.type if node.op == 'value' else node.op}:${node.name}"
    if node.op == "imm":
        text = f"{'imm' if is_result else node.detail}:${node.name}"
    elif not node.children:
        text = node.name or node.detail
    else:
        op = instruction_name(node) if node.op in PRICES else node.op
        operands = ", ".join(pattern_text(child, is_result) for child in node.children)
        text = f"({ACCESSES[op][node.detail] if op in ACCESSES else op} {operands})"
    return f"({node.type} {text})" if node.type else text


def print_description(patterns):
    print('include "Bench.rdl"')
    for number, (source, result, features, bonus) in enumerate(patterns):
        # Variants are made in the order of the names.
        print(f"def P{number:05} : Pattern<{pattern_text(source, False)},")
        print(f"                     {pattern_text(result, True)}> {{")
        print(f"  let Predicates = [{', '.join(f'Feature{n}' for n in features)}];")
        print(f"  let AddedComplexity = {bonus};\n}}")


def print_model(patterns):
    in_order = sorted(with_variants(patterns), key=rank)
    for pattern in patterns * max(2, 60 // len(patterns)):
        graph = near_match(pattern.source)
        odds = [0.9 if n in pattern.features else 0.2 for n in range(4)]
        features = {n for n in range(4) if random.random() < odds[n]}
        print(sum(1 << n for n in features), graph_text(graph))
        print(select(in_order, graph, features))


def main(what, seed, count=None):
    random.seed(seed)
    patterns = padded_patterns() if seed == "padded" else map(random_pattern, range(int(count)))
    {"description": print_description, "model": print_model}[what](list(patterns))


if __name__ == "__main__":
    main(*sys.argv[1:])
