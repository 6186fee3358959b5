"""Instructions: operands of every kind the base classes offer, encodings of 8 to 64 bits with
fixed, operand and split fields and soft-fail bits, assembly strings with variants, UTF-8 and the
characters that C++ treats specially, aliases of instructions, mnemonics and tokens, and pseudo
instructions with their lowering."""

from spelling import definition, free, is_cpp_identifier, rdl_string, reference

MNEMONIC_ALIASES = ["mov", "copy", 'q"', "b\\", "?"]
WIDTHS = [8, 16, 24, 32, 48, 64]
# Pieces of assembly text that are no operands: separators, escapes and odd characters.
PUNCTUATION = [", ", " ", "\\$", '"', "\\\\", "?", "*/", "[", "]", "(", ")", "'", "{|}", "+", "#", "→",
               "é"]


def draw(d):
    rng = d.rng
    inner = []
    if rng.random() < 0.6:
        d.variants = 2
        second = d.names.plain("Second")
        d.add(f"def {second} : AsmParserVariant<1, \"second\"> {{ let RegisterPrefix = \"%\"; }}")
        inner.append(f"let AssemblyParserVariants = [DefaultAsmParserVariant, {second}];")
    else:
        d.variants = 1
    d.pass_subtarget = rng.random() < 0.3
    if d.pass_subtarget:
        writer = d.names.plain("Writer")
        d.add(f"def {writer} : AsmWriter {{ let PassSubtarget = 1; }}")
        inner.append(f"let AssemblyWriters = [{writer}];")
    draw_instruction_set(d, inner)
    d.target_body = f" {{ {' '.join(inner)} }}" if inner else ";"
    d.operand_kinds = draw_operands(d)
    d.instructions = []
    d.add(f"class Inst{d.ns}<dag outs, dag ins, string asm> : Instruction<outs, ins, asm> {{")
    d.add(f"  let Namespace = {rdl_string(d.ns)};")
    d.add("  let hasSideEffects = 0;")
    d.add("  let mayLoad = 0;")
    d.add("  let mayStore = 0;")
    d.add("}")
    draw_sizes(d)
    d.used_writes = set()
    d.meeting_spaces = rng.choice([[("Nx", 48), ("Nx4", 8)], [("", 48), ("4", 8)]]) if rng.random() < 0.1 else []
    for _ in range(rng.choice([1, 2, rng.randint(3, 12), rng.randint(3, 12), 40])):
        draw_instruction(d)
    if d.writes and d.writes[0] not in d.used_writes:
        # Overrides name the first write, which some instruction must use.
        first = reference(d.writes[0], "SchedWrite")
        d.add(f"def {d.names.plain('Busy')} : Inst{d.ns}<(outs), (ins), \"busy\"> {{ let isPseudo = 1; let SchedRW = [{first}]; }}")
    meeting_instructions(d)
    draw_aliases(d)
    if rng.random() < 0.3:
        draw_relation(d)


def pseudo(d, name, text):
    d.add(f"def {name} : Inst{d.ns}<(outs), (ins), {rdl_string(text)}> {{ let isPseudo = 1; }}")


def meeting_instructions(d):
    """Now and then an instruction named like a register that the tuples make, or like the lookup
    of named operands; or one named like a table of the registers, which are apart."""
    names = []
    if d.tuple_meets and d.tuple_meets[0] == "instruction":
        names = [d.tuple_meets[1]]
    elif d.clash.random() < 0.04:
        names = free(d, [d.clash.choice(["getNamedOperandIdx", "getNamedOperandIdx", "VTLists",
                                         f"{d.ns}RegEncodingTable"])])
    for name in names:
        d.names.taken.add(name)
        pseudo(d, name, "meets")


def draw_sizes(d):
    """A def that lists the sizes in bytes, from which some instructions take theirs: an element of
    a list field, read through a class argument that another class passes on."""
    d.sizes = None
    if d.rng.random() < 0.5:
        return
    table = d.names.plain("Sizes")
    d.sizes = (table, d.names.plain("sizes"), d.names.plain("SizeFrom"))
    d.add(f"class {table} {{ list<int> Bytes = [1, 2, 3, 4, 5, 6, 7, 8]; }}")
    d.add(f"def {d.sizes[1]} : {table};")


def sized_by(d, width):
    """The bases that give an instruction of `width` bits its size, or None to set it in the body."""
    if not d.sizes or d.rng.random() < 0.5:
        return None
    table, sizes, size_from = d.sizes
    index = width // 8 - 1
    name = f"{size_from}_{index}"
    if name not in d.names.taken:
        d.names.taken.add(name)
        d.add(f"class {name}Base<{table} t> {{ int Size = t.Bytes[{index}]; }}")
        d.add(f"class {name}<{table} u> : {name}Base<u>;")
    return f"{name}<{sizes}>"


def draw_instruction_set(d, inner):
    """Sometimes an encoding numbered from the most significant bit, and fields that the decoder too
    pairs with operands by position."""
    rng = d.rng
    d.little = d.positional = False
    if rng.random() > 0.35:
        return
    d.little = rng.random() < 0.6
    d.positional = rng.random() < 0.6
    fields = []
    if d.little:
        fields.append("let isLittleEndianEncoding = 1;")
    if d.positional:
        fields.append("let decodePositionallyEncodedOperands = 1;")
        if rng.random() < 0.3:
            fields.append("let noNamedPositionallyEncodedOperands = 1;")
    name = d.names.plain("Encoding")
    d.add(f"def {name} : InstructionSet {{ {' '.join(fields)} }}")
    inner.append(f"let InstructionSet = {name};")


def draw_relation(d):
    """Instructions in a plain and a wide form, and the relation that leads from one to the other."""
    rng = d.rng
    d.add("class Related<string family, string form> { string Family = family; string Form = form; }")
    for family in range(rng.randint(1, 3)):
        for form in rng.sample(["plain", "wide"], rng.randint(1, 2)):
            name = d.names.any("Rel")
            d.add(f"def {definition(name)} : Inst{d.ns}<(outs), (ins), \"rel{family}{form}\">, "
                  f"Related<\"f{family}\", \"{form}\"> {{ let isPseudo = 1; }}")
    name = None
    if d.clash.random() < 0.2:
        # Named like a fixed enumerator or the number of a class, or its column values like an
        # instruction; or the field itself, an enumeration type that an instruction may hide.
        names = ["INSTRUCTION_LIST_END", "NUM_TARGET_REGS", "Form_wide", "Form_plain", "Form"]
        if is_cpp_identifier(d.gpr):
            names.append(f"{d.gpr}RegClassID")
        chosen = free(d, [d.clash.choice(names)])
        if chosen and chosen[0].startswith("Form"):
            d.names.taken.add(chosen[0])
            pseudo(d, chosen[0], "column")
        elif chosen:
            name = d.names.chosen(chosen[0], "getWide")
    name = name or d.names.any('getWide')
    d.add(f"def {definition(name)} : InstrMapping<\"Related\", [\"Family\"], [\"Form\"], "
          "[\"plain\"], [[\"wide\"]]>;")


def draw_operands(d):
    """The operand types that instructions may use, each as (type, kind, width in bits)."""
    rng = d.rng
    d.unpassed_predicates = set()
    kinds = [(reference(d.gpr, "RegisterClass"), "reg", 5), ("i32imm", "imm", 16), ("i8imm", "imm", 8)]
    if rng.random() < 0.3:
        # As wide as a field can be: it fits only the widest encodings, beside the opcode.
        kinds.append(("i64imm", "imm", 56))
    superclass = None
    for number in range(rng.randint(0, 3)):
        syntax = d.names.any("Syntax")
        fields = []
        if superclass and rng.random() < 0.5:
            fields.append(f"let SuperClasses = [{reference(superclass, 'AsmOperandClass')}];")
        if rng.random() < 0.3:
            fields.append(f"let PredicateMethod = \"isSyntax{number}\";")
        if rng.random() < 0.5:
            fields.append("let RenderMethod = \"addImmOperands\";")
        if rng.random() < 0.3:
            fields.append(f"let ParserMethod = \"parseSyntax{number}\";")
        if rng.random() < 0.4:
            fields.append(f"let DiagnosticType = {rdl_string(d.names.any('Invalid'))};")
        if rng.random() < 0.1:
            fields.append("let IsOptional = 1;")
        d.add(f"def {definition(syntax)} : AsmOperandClass<\"Syntax{number}\"> {{ {' '.join(fields)} }}")
        superclass = syntax
        operand = d.names.meeting("imm")
        width = rng.choice([1, 4, 12, 16, 32])
        fields = [f"let ParserMatchClass = {reference(syntax, 'AsmOperandClass')};"]
        if rng.random() < 0.4:
            fields.append(f"let PrintMethod = \"printImm{number}\";")
        if rng.random() < 0.3:
            fields.append(f"let EncoderMethod = \"encodeImm{number}\";")
        if rng.random() < 0.3:
            fields.append(f"let DecoderMethod = \"{decoder_method(d, number)}\";")
        # The printer hands the predicate the subtarget, which it has only when passed one; without,
        # no alias that is printed may test it.
        if rng.random() < (0.5 if d.pass_subtarget else 0.2):
            fields.append('let MCOperandPredicate = [{ return MCOp.isImm(); }];')
            if not d.pass_subtarget:
                d.unpassed_predicates.add(reference(operand, "Operand"))
        if rng.random() < 0.2:
            fields.append('let OperandType = "OPERAND_PCREL";')
        d.add(f"def {definition(operand)} : ImmediateOperand<i32> {{ {' '.join(fields)} }}")
        kinds.append((reference(operand, "Operand"), "imm", width))
    if rng.random() < 0.4:
        wrapped = d.names.any("wrapped")
        d.add(f"def {definition(wrapped)} : RegisterOperand<{reference(d.gpr, 'RegisterClass')}> {{ let PrintMethod = \"printWrapped\"; }}")
        kinds.append((reference(wrapped, "RegisterOperand"), "reg", 5))
    if rng.random() < 0.3:
        memory = d.names.any("mem")
        syntax = d.names.plain("MemSyntax")
        d.add(f"def {syntax} : AsmOperandClass<\"Mem\"> {{ let ParserMethod = \"parseMem\"; }}")
        d.add(f"def {definition(memory)} : Operand<i32, (ops {reference(d.gpr, 'RegisterClass')}, i32imm)> {{ "
              f"let ParserMatchClass = {syntax}; let EncoderMethod = \"encodeMem\"; let DecoderMethod = \"decodeMem\"; "
              f"let PrintMethod = \"printMem\"; }}")
        kinds.append((reference(memory, "Operand"), "mem", 8))
        if rng.random() < 0.5:
            # Rendered by the same method, into a machine operand more.
            longer = d.names.any("mem")
            d.add(f"def {definition(longer)} : Operand<i32, (ops {reference(d.gpr, 'RegisterClass')}, i32imm, i32imm)> {{ "
                  f"let ParserMatchClass = {syntax}; let PrintMethod = \"printMem\"; }}")
            kinds.append((reference(longer, "Operand"), "mem", 8))
    if rng.random() < 0.2:
        pointers = d.names.plain("pointers")
        d.add(f"def {pointers} : PointerLikeRegClass<1>;")
        kinds.append((pointers, "ptr", 0))
    if rng.random() < 0.2:
        condition = d.names.plain("cond")
        d.add(f"def {condition} : Operand<i32, (ops i32imm, {d.flag_class})>, PredicateOp;")
        kinds.append((condition, "pred", 0))
    if rng.random() < 0.2:
        optional = d.names.plain("optdef")
        d.add(f"def {optional} : OptionalDefOperand<i32, (ops (i32 zero_reg)), (ops {d.flag_class})>;")
        kinds.append((optional, "optdef", 0))
    if rng.random() < 0.2:
        defaulted = d.names.plain("defaulted")
        d.add(f"def {defaulted} : OperandWithDefaultOps<i32, (ops (i32 14))>;")
        kinds.append((defaulted, "default", 0))
    return kinds


def decoder_method(d, number):
    """Mostly a method of its own; now and then one named like a decoder table, which is refused
    where an instruction of that width and namespace makes the table."""
    if d.clash.random() < 0.08:
        return f"DecoderTable{d.clash.choice(['', '', 'Alt'])}{d.clash.choice(WIDTHS)}"
    return f"decodeImm{number}"


def asm_text(d, mnemonic, operands):
    """An assembly string for the operands, with variants and odd characters."""
    rng = d.rng
    text = mnemonic
    if d.variants > 1 and rng.random() < 0.3:
        text = f"{{{mnemonic}|{mnemonic}x}}"
    for index, name in enumerate(operands):
        text += (" " if index == 0 else rng.choice([", ", ", ", " "])) + rng.choice([f"${name}", f"${{{name}}}"])
    if rng.random() < 0.3:
        text += " " + rng.choice(PUNCTUATION)
    if rng.random() < 0.1:
        text += "\t$$"
    return text


def encoding(d, width, fields):
    """`let` lines for an encoding of `width` bits: a fixed opcode, then each operand's field, in one
    piece or split in two, and on a little-endian target in either order, then soft-fail bits."""
    rng = d.rng
    lines = [f"field bits<{width}> Inst;", f"field bits<{width}> SoftFail = 0;"]
    position = width - 1
    opcode = min(width, rng.randint(2, 8))
    lines.append(f"let Inst{{{position}-{position - opcode + 1}}} = {rng.randrange(1 << opcode)};")
    position -= opcode
    for name, size in fields:
        if size == 0 or position + 1 < size:
            continue
        lines.append(f"bits<{size}> {name};")
        if size >= 2 and rng.random() < 0.3 and position + 1 >= size + 1:
            high = size // 2
            lines.append(f"let Inst{{{position}-{position - (size - high) + 1}}} = {name}{{{size - 1}-{high}}};")
            position -= size - high + 1
            lines.append(f"let Inst{{{position}-{position - high + 1}}} = {name}{{{high - 1}-0}};")
            position -= high
        elif d.little and rng.random() < 0.5:
            # Top bit first, at the lowest position: a plain number in the word.
            lines.append(f"let Inst{{{position - size + 1}-{position}}} = {name};")
            position -= size
        else:
            lines.append(f"let Inst{{{position}-{position - size + 1}}} = {name};")
            position -= size
    if position >= 0:
        lines.append(f"let Inst{{{position}-0}} = 0;")
        if rng.random() < 0.3:
            lines.append(f"let SoftFail{{{position}}} = 1;")
    return lines


def draw_instruction(d):
    rng = d.rng
    name = d.names.meeting("I", list(d.classes), ["RegClassID", "RegClass"]) if d.instructions else d.names.plain("I")
    chosen = rng.sample(d.operand_kinds, rng.randint(0, min(4, len(d.operand_kinds))))
    outs, ins, asm_operands, fields = [], [], [], []
    for number, (kind, what, width) in enumerate(chosen):
        operand = f"op{number}"
        if number == 0 and what == "reg" and rng.random() < 0.6:
            outs.append(f"{kind}:${operand}")
        else:
            ins.append(f"{kind}:${operand}")
        if what in ("reg", "imm", "mem"):
            asm_operands.append(operand)
            fields.append((operand, width))
    if rng.random() < (0.6 if d.positional else 0.1):
        # Fields named like no operand take the operands in order.
        fields = [(f"{operand}_f", width) for operand, width in fields]
    if rng.random() < 0.05:
        ins.append("variable_ops")
    mnemonic = rng.choice(["add", "ld", "mv", "x", "jmp", "n?p", "st.w", "mövé"])
    mnemonic += str(rng.randint(0, 4))
    body = [f"let AsmString = {rdl_string(asm_text(d, mnemonic, asm_operands))};"]
    width = rng.choice(WIDTHS)
    size_from = None
    # "Nx" at 48 bits and "Nx4" at 8 both name DecoderTableNx48, as do "" and "4".
    space = None
    if d.meeting_spaces and rng.random() < 0.4:
        space, width = rng.choice(d.meeting_spaces)
    if rng.random() < 0.85:
        size_from = sized_by(d, width)
        if not size_from:
            body.append(f"let Size = {width // 8};")
        body += encoding(d, width, fields)
    else:
        body.append("let isPseudo = 1;")
    if rng.random() < 0.1:
        body.append("let isCodeGenOnly = 1;")
    if d.predicates and rng.random() < 0.3:
        body.append(f"let Predicates = [{reference(rng.choice(d.predicates), 'Predicate')}];")
    if rng.random() < 0.1:
        body.append(f"let Defs = [{d.flags}];")
    if space is not None:
        body.append(f"let DecoderNamespace = {rdl_string(space)};")
    elif rng.random() < 0.1:
        body.append(f"let DecoderNamespace = \"Alt\";")
    if d.itinerary_classes and rng.random() < 0.5:
        body.append(f"let Itinerary = {reference(rng.choice(d.itinerary_classes), 'InstrItinClass')};")
    if d.writes:
        writes = [rng.choice(d.writes) for _ in outs]
        d.used_writes.update(writes)
        rw = [reference(write, "SchedWrite") for write in writes]
        rw += [reference(rng.choice(d.reads), "SchedRead") for _ in ins if d.reads]
        body.append(f"let SchedRW = [{', '.join(rw)}];")
    mixins = ""
    if rng.random() < 0.05:
        mixins = ", DeprecatedIf<\"Old\">"
    elif d.features and rng.random() < 0.05:
        mixins = f", DeprecatedWith<{reference(rng.choice(d.features), 'SubtargetFeature')}>"
    if rng.random() < 0.1:
        body.append("let AsmMatchConverter = \"convertByHand\";")
    tied = [op for op in ins if op.split(":")[0] == reference(d.gpr, "RegisterClass")]
    if outs and tied and outs[0].split(":")[0] == tied[0].split(":")[0] and rng.random() < 0.3:
        body.append(f"let Constraints = \"{tied[0].split(':')[1]} = {outs[0].split(':')[1]}\";")
    if rng.random() < 0.05:
        body.append("let PostEncoderMethod = \"adjustEncoding\";")
    bases = f"Inst{d.ns}<(outs {', '.join(outs)}), (ins {', '.join(ins)}), \"\">"
    if size_from:
        bases += f", {size_from}"
    pseudo = "isPseudo" in " ".join(body)
    same = [entry for entry in d.instructions if not entry[3] and not entry[4] and entry[1] == outs and entry[2] == ins]
    if pseudo and same and rng.random() < 0.7:
        # The lowering passes each operand on as it stands.
        arguments = ", ".join(op for op in outs + ins if op != "variable_ops")
        bases += f", PseudoInstExpansion<({reference(same[0][0], 'Instruction')} {arguments})>"
    d.add(f"def {definition(name)} : {bases}{mixins} {{")
    d.lines += [f"  {line}" for line in body]
    d.add("}")
    d.instructions.append((name, outs, ins, pseudo, "let isCodeGenOnly = 1;" in body))


def draw_aliases(d):
    rng = d.rng
    real = [entry for entry in d.instructions if not entry[3]]
    for name, outs, ins, *_ in rng.sample(real, min(len(real), rng.randint(0, 3))):
        operands = outs + ins
        if any(":" not in op or op.split(":")[0] not in {k for k, w, _ in d.operand_kinds if w in ("reg", "imm")} for op in operands):
            continue
        # Some operands are given as a fixed register or a number.
        arguments = []
        for op in operands:
            kind = op.split(":")[0]
            if kind == reference(d.gpr, "RegisterClass") and rng.random() < 0.3:
                arguments.append(reference(d.regs[-1], "Register"))
            elif kind.endswith("imm") and rng.random() < 0.3:
                arguments.append(str(rng.choice([0, -1, 7, 255])))
            else:
                arguments.append(op)
        # An alias that tests a predicate the printer cannot call must not be printed: it gives no
        # register, or it has a twin that makes both ambiguous.
        twins = 1
        if any(arg.split(":")[0] in d.unpassed_predicates for arg in arguments):
            registers = [index for index, arg in enumerate(arguments) if arg.split(":")[0] == reference(d.gpr, "RegisterClass")]
            if registers and rng.random() < 0.5:
                arguments[registers[0]] = "zero_reg"
            else:
                twins = 2
        number, priority = rng.randint(0, 9), rng.randint(0, 3)
        for twin in range(twins):
            text = f"alias{number}{'b' * twin}" + "".join(f" {arg.split(':')[1]}" for arg in arguments if ":" in arg)
            predicates = ""
            if d.predicates and rng.random() < 0.3:
                predicates = f" {{ let Predicates = [{reference(rng.choice(d.predicates), 'Predicate')}]; }}"
            d.add(f"def : InstAlias<{rdl_string(text)}, ({reference(name, 'Instruction')} {', '.join(arguments)}), "
                  f"{priority}>{predicates or ';'}")
    for alias in rng.sample(MNEMONIC_ALIASES, rng.randint(0, 2)):
        spelling = rdl_string(alias)
        d.add(f"def : MnemonicAlias<{spelling}, \"add0\">;")
    if rng.random() < 0.3:
        d.add("def : TokenAlias<\"<\", \"[\">;")
