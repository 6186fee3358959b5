"""The subtarget: features and predicates with free-text descriptions, processors, itineraries
with stages, bypasses and combined units, and per-operand models with resources, groups,
variants, sequences, overrides and read advances."""

from spelling import definition, free, rdl_string, reference, text

CONDITIONS = ["MI->getNumOperands() > 2", "SchedModel->getProcessorID() == 1",
              "MI->getOpcode() % 2 == 0"]


def draw(d):
    rng = d.rng
    d.features = []
    for number in range(rng.choice([0, 1, 3, rng.randint(2, 8), 40])):
        name = d.names.any("Feature")
        member = rng.choice([f"Has{number}", f"Has{number}", "Level"])
        value = "true" if member != "Level" else str(rng.randint(1, 3))
        implied = rng.sample(d.features, min(len(d.features), rng.randint(0, 2)))
        implies = f" let Implies = [{', '.join(reference(f, 'SubtargetFeature') for f in implied)}];" if implied else ""
        d.add(f"def {definition(name)} : SubtargetFeature<{rdl_string(f'f{number}')}, {rdl_string(member)}, "
              f"{rdl_string(text(rng))}> {{ let Value = {rdl_string(value)};{implies} }}")
        d.features.append(name)
    meeting_feature(d)
    d.predicates = []
    for number in range(rng.randint(0, 3)):
        # A predicate named None gives the matcher's enumerator of no features.
        name = d.names.chosen("None", "Has") if rng.random() < 0.05 else d.names.any("Has")
        condition = rng.choice(["Subtarget->isFast()", "!Subtarget->isSmall()", "Subtarget->Level > 1"])
        if d.features and rng.random() < 0.7:
            chosen = rng.sample(d.features, rng.randint(1, min(2, len(d.features))))
            features = ",".join(("!" if rng.random() < 0.2 else "") + f for f in chosen)
            d.add(f"def {definition(name)} : FeaturePredicate<{rdl_string(condition)}, {rdl_string(features)}, "
                  f"{rdl_string(text(rng))}>;")
        else:
            d.add(f"def {definition(name)} : Predicate<{rdl_string(condition)}>;")
        d.predicates.append(name)
    d.itinerary_classes = []
    d.writes, d.reads = [], []
    processors = []
    if rng.random() < 0.5:
        processors += draw_itineraries(d)
    if rng.random() < 0.6:
        processors += draw_models(d, with_itineraries=processors[:1])
    # Every model must have a processor; some processors have none.
    for number in range(max(len(processors), rng.randint(1, 3))):
        features = ", ".join(reference(f, "SubtargetFeature") for f in rng.sample(d.features, min(len(d.features), 2)))
        timing = ""
        if number < len(processors):
            kind, model = processors[number]
            timing = f" let {kind} = {model};"
        d.add(f"def {definition(d.names.any('Cpu'))} : Processor<\"cpu{number}\", [{features}]> {{{timing} }}")


# Names that instr-info writes in the namespace of the instructions, which is that of the features
# when it is the target's; and some that it does not write there.
INSTR_INFO_NAMES = ["OpName", "Sched", "OpTypes", "getNamedOperandIdx", "INSTRUCTION_LIST_END"]
INSTR_INFO_MISSES = ["OpNames", "OPERAND_LAST", "InstrInfo"]


def meeting_feature(d):
    """Now and then a feature named like a register that the tuples make, or like a name that
    instr-info writes itself, or a near miss of one."""
    names = []
    if d.tuple_meets and d.tuple_meets[0] == "feature":
        names = [d.tuple_meets[1]]
    elif d.clash.random() < 0.04:
        names = free(d, [d.clash.choice(INSTR_INFO_NAMES + INSTR_INFO_MISSES)])
    for name in names:
        d.names.taken.add(name)
        d.add(f"def {name} : SubtargetFeature<\"clash\", \"Clash\", \"a feature\">;")


def draw_itineraries(d):
    rng = d.rng
    units = [d.names.any("Unit") for _ in range(rng.choice([0, 1, 2, 4, 16]))]
    for unit in units:
        d.add(f"def {definition(unit)} : PipelineUnit;")
    paths = [d.names.any("Path") for _ in range(rng.randint(0, 2))]
    for path in paths:
        d.add(f"def {definition(path)} : ForwardingPath;")
    if 3 <= len(units) < 16 and rng.random() < 0.4:
        whole = d.names.any("Pair")
        d.add(f"def {definition(whole)} : PipelineUnit;")
        parts = ", ".join(reference(u, "PipelineUnit") for u in units[:2])
        d.add(f"def {d.names.plain('Combos')} : ComboFuncUnits<[CombinedUnit<{reference(whole, 'PipelineUnit')}, [{parts}]>]>;")
        units.append(whole)
    classes = [d.names.any("Itin") for _ in range(rng.randint(1, 4))]
    for name in classes:
        d.add(f"def {definition(name)} : InstrItinClass;")
    d.itinerary_classes = classes
    timings = []
    for name in classes:
        stages = []
        for _ in range(rng.randint(0, 3) if units else 0):
            taken = ", ".join(reference(u, "PipelineUnit") for u in rng.sample(units, rng.randint(1, min(3, len(units)))))
            stages.append(f"Stage<[{taken}], {rng.randint(1, 3)}>")
        cycles = [rng.randint(0, 4) for _ in range(rng.randint(0, 3))]
        bypasses = ""
        if paths and cycles:
            chosen = [reference(rng.choice(paths + ["NoBypass"]), "ForwardingPath") for _ in cycles]
            bypasses = f" let Bypasses = [{', '.join(chosen)}];"
        timing = d.names.plain("Timing")
        d.add(f"def {timing} : Timing<{reference(name, 'InstrItinClass')}, [{', '.join(stages)}], "
              f"[{', '.join(map(str, cycles))}]> {{{bypasses} }}")
        timings.append(timing)
    itineraries = d.names.any("Pipeline")
    d.itineraries = itineraries
    # A unit or bypass listed twice, or the bypass that the namespace has already, is a constant twice.
    if units and rng.random() < 0.05:
        units.append(units[0])
    if rng.random() < 0.03:
        paths.append("NoBypass")
    listed = ", ".join(reference(u, "PipelineUnit") for u in units)
    bypasses = ", ".join(reference(p, "ForwardingPath") for p in paths)
    d.add(f"def {definition(itineraries)} : ProcessorItineraries {{ let FU = [{listed}]; let BP = [{bypasses}]; "
          f"let IID = [{', '.join(timings)}]; }}")
    return [("ProcItin", reference(itineraries, "ProcessorItineraries"))]


def draw_models(d, with_itineraries):
    """Per-operand models; with itineraries given, the first model also carries them."""
    rng = d.rng
    d.writes = [d.names.any("Write") for _ in range(rng.randint(1, 4))]
    d.reads = [d.names.any("Read") for _ in range(rng.randint(0, 3))]
    d.writes += joined_writes(d)
    for write in d.writes:
        d.add(f"def {definition(write)} : SchedWrite;")
    for read in d.reads:
        d.add(f"def {definition(read)} : SchedRead;")
    if rng.random() < 0.4:
        sequence = d.names.plain("WriteTwice")
        steps = ", ".join(reference(w, "SchedWrite") for w in rng.choices(d.writes, k=2))
        d.add(f"def {sequence} : WriteSequence<[{steps}]> {{ let Repeat = {rng.randint(1, 3)}; }}")
        d.writes.append(sequence)
    if rng.random() < 0.3:
        variant = d.names.plain("WriteVariant")
        prolog = d.names.plain("Prolog")
        d.add(f"def {prolog} : PredicateProlog<[{{ (void)MI; }}]>;")
        condition = d.names.plain("When")
        d.add(f"def {condition} : SchedCondition<{rdl_string(rng.choice(CONDITIONS))}>;")
        first, second = (reference(w, "SchedWrite") for w in rng.choices(d.writes, k=2))
        d.add(f"def {variant} : VariantWrite<[SchedVar<{condition}, [{first}]>, SchedVar<Otherwise, [{second}]>]>;")
        d.writes.append(variant)
    models = []
    for _ in range(rng.randint(1, 2)):
        model = model_name(d, models)
        d.last_model = model
        models.append(("SchedModel", reference(model, "SchedMachineModel")))
        post_ra = rng.random() < 0.2
        carried = ""
        if with_itineraries and len(models) == 1 and rng.random() < 0.5:
            carried = f" let Itineraries = {with_itineraries.pop()[1]};"
        d.add(f"def {definition(model)} : SchedMachineModel {{ let IssueWidth = {rng.randint(1, 4)}; "
              f"let MicroOpBufferSize = {rng.choice([0, 16])}; let PostRAScheduler = {int(post_ra)};{carried} }}")
        d.add(f"let SchedModel = {reference(model, 'SchedMachineModel')} in {{")
        units = [d.names.any("Port") for _ in range(rng.randint(1, 3))]
        for number, unit in enumerate(units):
            parent = f" let Super = {reference(units[0], 'ProcResourceUnits')};" if number and rng.random() < 0.3 else ""
            d.add(f"  def {definition(unit)} : ProcResourceUnits<{rng.randint(1, 2)}> {{ let BufferSize = {rng.choice([-1, 0, 8])};{parent} }}")
        resources = [reference(u, "ProcResourceUnits") for u in units]
        if len(units) >= 2 and rng.random() < 0.5:
            group = d.names.any("Group")
            d.add(f"  def {definition(group)} : ProcResGroup<[{', '.join(resources[:2])}]>;")
            resources.append(reference(group, "ProcResGroup"))
        for write in d.writes:
            if "Twice" in write or "Variant" in write:
                continue
            taken = rng.sample(resources, rng.randint(0, min(2, len(resources))))
            cycles = ", ".join(str(rng.randint(1, 3)) for _ in taken)
            flags = rng.choice(["", " let BeginGroup = 1;", " let Unsupported = 1;", " let NumMicroOps = 0;"])
            d.add(f"  def : WriteRes<{reference(write, 'SchedWrite')}, {rng.randint(0, 5)}, [{', '.join(taken)}]> "
                  f"{{ let ResourceCycles = [{cycles}];{flags} }}")
        for read in d.reads:
            valid = f" let ValidWrites = [{reference(d.writes[0], 'SchedWrite')}];" if rng.random() < 0.4 else ""
            d.add(f"  def : ReadAdvance<{reference(read, 'SchedRead')}, {rng.randint(0, 3)}> {{{valid} }}")
        if rng.random() < 0.4:
            own = d.names.plain("WriteOwn")
            d.add(f"  def {own} : SchedWriteRes<{rng.randint(1, 6)}, [{resources[0]}]>;")
            d.add(f"  def : SchedAlias<{reference(d.writes[0], 'SchedWrite')}, {own}>;")
        # Other writes for the instructions of one mnemonic, which the instructions drawn later may have.
        if rng.random() < 0.4:
            own = d.names.plain("WriteFor")
            d.add(f"  def {own} : SchedWriteRes<{rng.randint(1, 6)}, [{resources[-1]}]>;")
            # The first instruction is always called I0.
            which = rng.choice(['(instregex "I0")', '(instregex "I", "SEL")'])
            d.add(f"  def : InstRW<{which}, [{own}]>;")
        if d.itinerary_classes and rng.random() < 0.4:
            d.add(f"  def : ItinRW<[{reference(d.itinerary_classes[0], 'InstrItinClass')}], "
                  f"[{reference(d.writes[0], 'SchedWrite')}]>;")
        d.add("}")
    return models


def model_name(d, models):
    """Mostly a plain name; sometimes one that the subtarget's tables or other names have: a fixed
    table, a type the tables take, the model or a namespace of the itineraries, or the resources of
    the model before."""
    rng = d.rng
    if rng.random() > 0.06:
        return d.names.any("Model")
    pipeline = getattr(d, "itineraries", None)
    names = [f"{d.ns}FeatureKV", f"{d.ns}WriteLatencyTable", f"{d.ns}WriteProcResTable",
             f"{d.ns}ReadAdvanceTable", f"{d.ns}SubTypeKV", "MCSchedModel", "InstrStage"]
    if pipeline:
        names += [f"{pipeline}Model", f"{pipeline}FU", f"{pipeline}Bypass"]
    if models:
        names.append(f"{d.last_model}ProcResources")
    return d.names.chosen(rng.choice(names), "Model")


def joined_writes(d):
    """Writes whose names are those that scheduling classes join from an itinerary class, writes
    and reads, or the fixed entries of the enumeration of classes."""
    rng = d.rng
    if rng.random() > 0.15:
        return []
    parts = d.itinerary_classes + d.writes + d.reads
    names = ["SCHED_LIST_END", "NoInstrModel"]
    names += [f"{a}_{b}" for a in parts for b in parts if a != b]
    return [d.names.chosen(name, "Write") for name in rng.sample(names, min(len(names), 3))]
