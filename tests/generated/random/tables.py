"""The tables that stand apart from the instructions: calling conventions, intrinsics (overloaded,
variadic, of the target), function attributes, command-line options and relations."""

from spelling import definition, edge_count, rdl_string, reference, text

INTRINSIC_TYPES = ["Int1", "Int8", "Int16", "Int32", "Int64", "Float32", "Float64", "BytePointer",
                   "VORNType<v4f32>", "VORNType<v2i64>", "VORNQualPointerType<Int32, 3>", "VORNType<i128>"]
OVERLOADED = ["AnyInt", "AnyFloat", "AnyVector", "AnyPointer"]
PROPERTIES = ["IntrNoMem", "IntrReadMem", "IntrWriteMem", "IntrArgMemOnly", "Commutative", "Throws",
              "IntrNoReturn", "IntrNoDuplicate", "IntrConvergent"]


def draw(d):
    draw_conventions(d)
    draw_intrinsics(d)
    draw_attributes(d)
    draw_options(d)


def draw_conventions(d):
    rng = d.rng
    regs = [reference(reg, "Register") for reg in d.regs]
    if rng.random() < 0.3:
        d.hand_written = d.names.plain("CC_ByHand")
        d.add(f"def {d.hand_written} : HandWrittenCallingConv;")
    else:
        d.hand_written = None
    for _ in range(rng.randint(1, 3)):
        actions = []
        for _ in range(rng.randint(1, 5)):
            actions.append(action(d, regs, depth=0))
        name = convention_name(d)
        d.add(f"def {definition(name)} : CallingConv<[{', '.join(actions)}]>;")
        d.conventions = getattr(d, "conventions", []) + [name]


# What the functions of the conventions take and declare: types, parameters and locals.
OWN_NAMES = ["MVT", "CCState", "EVT", "MCPhysReg", "ISD", "CCValAssign", "State", "LocVT", "ValNo",
             "RegList1", "RegList2", "Offset1", "ShadowRegList1"]


def convention_name(d):
    """Mostly a name of its own; sometimes one that the functions of the conventions write."""
    if d.rng.random() < 0.1:
        return d.names.chosen(d.rng.choice(OWN_NAMES), "CC_")
    return d.names.any("CC_")


def action(d, regs, depth):
    rng = d.rng
    kinds = ["reg", "shadow", "stack", "stackshadow", "byval", "promote", "upper", "bitcvt",
             "indirect", "custom", "iftype", "if", "delegate"]
    kind = rng.choice(kinds if depth < 2 else kinds[:6])
    some = ", ".join(rng.sample(regs, rng.randint(1, min(len(regs), 8))))
    if kind == "reg":
        return f"CCAssignToReg<[{some}]>"
    if kind == "shadow":
        count = len(some.split(", "))
        shadows = ", ".join(rng.choice(regs) for _ in range(count))
        return f"CCAssignToRegWithShadow<[{some}], [{shadows}]>"
    if kind == "stack":
        return f"CCAssignToStack<{rng.choice([0, 4, 8, 2147483647])}, {rng.choice([0, 4, 8])}>"
    if kind == "stackshadow":
        return f"CCAssignToStackWithShadow<4, 4, [{some}]>"
    if kind == "byval":
        return f"CCPassByVal<{rng.choice([4, 16])}, 4>"
    if kind == "promote":
        return f"CCIfType<[i1, i8, i16], CCPromoteToType<i32>>"
    if kind == "upper":
        return f"CCIfType<[i8], CCPromoteToUpperBitsInType<i32>>"
    if kind == "bitcvt":
        return f"CCIfType<[f32], CCBitConvertToType<i32>>"
    if kind == "indirect":
        return f"CCIfType<[i128], CCPassIndirect<i32>>"
    if kind == "custom":
        return f"CCCustom<\"{custom_function(d)}\">"
    if kind == "iftype":
        types = ", ".join(rng.sample(["i32", "i64", "f32", "f64", "i8"], rng.randint(1, 3)))
        return f"CCIfType<[{types}], {action(d, regs, depth + 1)}>"
    if kind == "if":
        condition = rng.choice(["ArgFlags.isSExt()", "State.getContext() == 0", "ValNo > 2 && !ArgFlags.ByVal"])
        return f"CCIf<{rdl_string(condition)}, {action(d, regs, depth + 1)}>"
    target = d.hand_written or (d.conventions[-1] if getattr(d, "conventions", None) else None)
    if target is None:
        return f"CCAssignToReg<[{some}]>"
    return f"CCDelegateTo<{reference(target, 'CallingConv')}>"


# Names that the functions take, declare or call a custom function with; and some that stand only
# before "::", which a function does not hide.
CUSTOM_MEETS = ["State", "RegList1", "MVT", "CCState", "LocVT", "ValNo", "ArgFlags"]
CUSTOM_MISSES = ["ISD", "CCValAssign"]


def custom_function(d):
    if d.clash.random() < 0.05:
        return d.clash.choice(CUSTOM_MEETS + CUSTOM_MISSES)
    return d.names.plain('placeByHand')


def draw_intrinsics(d):
    rng = d.rng
    for number in range(edge_count(rng, 12)):
        results, parameters, overloads = [], [], 0
        for _ in range(rng.choice([0, 1, 1, 2, 5])):
            if rng.random() < 0.3:
                results.append(rng.choice(OVERLOADED))
                overloads += 1
            else:
                results.append(rng.choice(INTRINSIC_TYPES))
        for _ in range(rng.choice([0, 1, 2, 4, 9])):
            if overloads and rng.random() < 0.3:
                parameters.append(f"VORNMatchType<{rng.randrange(overloads)}>")
            elif rng.random() < 0.2:
                parameters.append(rng.choice(OVERLOADED))
                overloads += 1
            else:
                parameters.append(rng.choice(INTRINSIC_TYPES))
        if rng.random() < 0.2:
            parameters.append("MoreArguments")
        properties = rng.sample(PROPERTIES, rng.randint(0, 3))
        if parameters and rng.random() < 0.3:
            properties.append(f"NoCapture<{rng.randrange(len(parameters))}>")
        target = rng.random() < 0.4
        name = f"int_{d.prefix}_op{number}" if target else f"int_op{number}_{rng.choice(['a', 'b_c', '1'])}"
        d.names.taken.add(name)
        fields = []
        if target:
            fields += [f"let TargetPrefix = {rdl_string(d.prefix)};", "let isTarget = 1;"]
        if rng.random() < 0.3:
            fields.append(f"let GCCBuiltinName = \"__builtin_{d.prefix}_{number}\";")
        if not target and rng.random() < 0.2:
            fields.append(f"let MSBuiltinName = \"__ms_{number}\";")
        body = " { " + " ".join(fields) + " }" if fields else ";"
        d.add(f"def {name} : Intrinsic<[{', '.join(results)}], [{', '.join(parameters)}], "
              f"[{', '.join(properties)}]>{body}")
    # Each table has an intrinsic, so that the enumerations of the consumer are never empty.
    d.add(f"def int_{d.prefix}_last : Intrinsic<[], []> {{ let TargetPrefix = {rdl_string(d.prefix)}; let isTarget = 1; }}")
    d.add("def int_zz_last : Intrinsic<[Int32], [Int32], [IntrNoMem]>;")


def draw_attributes(d):
    rng = d.rng
    attributes = []
    for _ in range(edge_count(rng, 10)):
        name = d.names.any("Attr")
        kind = rng.choice(["EnumAttr", "EnumAttr", "StrBoolAttr"])
        spelling = rng.choice([name.lower(), f"{name.lower()}-x", "a b", ""])
        d.add(f"def {definition(name)} : {kind}<{rdl_string(spelling)}>;")
        attributes.append(name)
    for _ in range(rng.randint(0, 2)):
        name = rng.choice(attributes)
        d.add(f"def : CompatRule<\"agreeOn<{name}Attr>\">;")
    for _ in range(rng.randint(0, 2)):
        name = rng.choice(attributes)
        d.add(f"def : MergeRule<\"inherit<{name}Attr>\">;")


def draw_options(d):
    rng = d.rng
    flags = [d.names.any("Flag") for _ in range(rng.randint(0, 3))]
    for flag in flags:
        d.add(f"def {definition(flag)} : OptionFlag;")
    d.add(f"def {d.names.plain('input')} : Option<InputKind, [], \"<input>\">;")
    groups = []
    for _ in range(rng.randint(0, 2)):
        group = d.names.any("group")
        groups.append(group)
        help_text = f" let HelpText = {rdl_string(text(rng))};" if rng.random() < 0.5 else ""
        d.add(f"def {definition(group)} : OptionGroup<{rdl_string(group)}> {{{help_text} }}")
    options = []
    for number in range(edge_count(rng, 20)):
        name = d.names.any("opt")
        kind = rng.choice(["FlagKind", "SeparateKind", "JoinedKind"])
        prefixes = rng.choice([["-"], ["--"], ["-", "--"], ["/"]])
        spelling = rng.choice([f"o{number}", f"long-option-{number}", f"O{number}", f"o{number}="])
        fields = []
        if rng.random() < 0.5:
            fields.append(f"let HelpText = {rdl_string(text(rng))};")
        if rng.random() < 0.3:
            fields.append(f"let MetaVarName = {rdl_string('<' + text(rng) + '>')};")
        if groups and rng.random() < 0.4:
            fields.append(f"let Group = {reference(rng.choice(groups), 'OptionGroup')};")
        if flags and rng.random() < 0.4:
            fields.append(f"let Flags = [{reference(rng.choice(flags), 'OptionFlag')}];")
        if options and rng.random() < 0.2:
            fields.append(f"let Alias = {reference(rng.choice(options), 'Option')};")
            if rng.random() < 0.5:
                fields.append('let AliasArgs = ["a", "b"];')
        if kind == "SeparateKind" and rng.random() < 0.2:
            fields.append("let NumArgs = 2;")
        quoted = ", ".join(rdl_string(prefix) for prefix in prefixes)
        d.add(f"def {definition(name)} : Option<{kind}, [{quoted}], {rdl_string(spelling)}> {{ {' '.join(fields)} }}")
        options.append(name)
