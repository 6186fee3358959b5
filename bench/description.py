#!/usr/bin/env python3
"""description.py N: a target of N instructions that gives every action work in proportion."""

import sys

SLICES = 12  # Each of the three kinds of register is spread over this many classes.
WRITES = 40
PER_DECODER = 1000  # A decoder table ends at 64 KB.

PRELUDE = r"""include "Target.rdl"
include "Attributes.rdl"
include "Options.rdl"

def Big : Target;
class Set<dag elements> { dag Elements = elements; }
def small : ConstantWhere<i32, [{ return Imm >= 0 && Imm < 4096; }]>;
def address : Operand<i32, (ops i32imm, i32imm)> { let PrintMethod = "printAddress"; }
def Address : ComplexPattern<i32, 2, "selectAddress">;
def Opposite : InstrMapping<"Op", ["Family"], ["Form"], ["rr"], [["ri"], ["rm"]]>;

class Op<int number, bits<2> form, RegisterClass regs, dag source, string syntax, dag tree>
    : Instruction<(outs regs:$d), !con((ins regs:$a), source), syntax> {
  let Namespace = "Big";
  let Size = 8;
  let Pattern = [(set regs:$d, tree)];
  int Family = number;
  string Form;
  bits<12> d; bits<12> a; bits<12> b;
  field bits<64> Inst = 0;
  field bits<64> SoftFail = 0;
  let Inst{63-48} = number; let Inst{47-46} = form;
  let Inst{35-24} = d; let Inst{23-12} = a; let Inst{11-0} = b;
}

multiclass Family<int number, string name, SDNode op, RegisterClass regs> {
  let Form = "rr" in
  def rr : Op<number, 0, regs, (ins regs:$b), name # "\t$d, $a, $b", (op regs:$a, regs:$b)>;
  let Form = "ri" in
  def ri : Op<number, 1, regs, (ins i32imm:$b), name # "\t$d, $a, #$b", (op regs:$a, small:$b)>;
  let Form = "rm" in
  def rm : Op<number, 2, regs, (ins address:$b), name # "\t$d, $a, [$b]",
              (op regs:$a, (load32 Address:$b))>;
  let Form = "rk", b = 0 in
  def rk : Op<number, 3, regs, (ins), name # ".k\t$d, $a", (xor regs:$a, number)>;
}
"""


def registers(count):
    """Quads of pairs of single registers, in classes that partition them and one that has all."""
    quads = max(count // 7 // SLICES, 1) * SLICES
    yield 'let Namespace = "Big" in {'
    for name, offset, size in ("s0", 0, 32), ("s1", 32, 32), ("d0", 0, 64), ("d1", 64, 64):
        yield f"def {name} : SubRegIndex<{offset}, {size}>;"
    for n in range(4 * quads):
        yield f'def S{n} : Register<"s{n}"> {{ let HWEncoding = {n}; let DwarfNumbers = [{n}]; }}'
    for n in range(2 * quads):
        yield f'def D{n} : CompoundRegister<"d{n}", [s0, s1], [S{2 * n}, S{2 * n + 1}]>;'
    for n in range(quads):
        yield f'def Q{n} : CompoundRegister<"q{n}", [d0, d1], [D{2 * n}, D{2 * n + 1}]>;'
    for kind, value, per_quad in ("S", "i32", 4), ("D", "i64", 2), ("Q", "v4i32", 1):
        total = per_quad * quads
        step = total // SLICES
        for n in range(SLICES):
            members = f'(sequence "{kind}%u", {n * step}, {(n + 1) * step - 1})'
            yield f"def {kind}Regs{n} : RegisterClass<[{value}], {members}>;"
        yield f'def {kind}All : RegisterClass<[{value}], (sequence "{kind}%u", 0, {total - 1})>;'
    yield "}"
    yield "def Saved : CalleeSavedRegs<(add DRegs0)>;"
    yield "def Volatile : Set<(sub SAll, SRegs0)>;"
    yield "def CC : CallingConv<[CCIfType<[i32], CCAssignToReg<[S0, S1]>>, CCAssignToStack<4, 4>]>;"


def subtarget(families):
    for n in range(8):
        yield f'def Feature{n} : SubtargetFeature<"f{n}", "Has{n}", "">;'
        yield f'def Has{n} : FeaturePredicate<"has({n})", "Feature{n}">;'
        yield f"def Slot{n} : PipelineUnit;\ndef Stages{n} : InstrItinClass;"
    units = ", ".join(f"Slot{n}" for n in range(8))
    stages = [f"Stage<[Slot{n}, Slot{n // 2 + 4}]>" for n in range(8)]
    timings = ", ".join(f"Timing<Stages{n}, [{stage}]>" for n, stage in enumerate(stages))
    yield f"def Pipeline : ProcessorItineraries {{ let FU = [{units}]; let IID = [{timings}]; }}"
    yield 'def Packer : Processor<"packer"> { let ProcItin = Pipeline; }'
    for n in range(WRITES):
        yield f"def Write{n} : SchedWrite;"
    for model in "Fast", "Slow":
        yield f"def {model} : SchedMachineModel;"
        yield f'def {model}Core : Processor<"{model}", [Feature0]> {{ let SchedModel = {model}; }}'
        yield f"let SchedModel = {model} in {{"
        for n in range(WRITES):
            yield f"def {model}Port{n} : ProcResourceUnits;"
            yield f"def : WriteRes<Write{n}, {n % 5}, [{model}Port{n}]>;"
        for n in range(0, families, 25):
            yield f"def {model}Write{n} : SchedWriteRes<{n % 9}, [{model}Port0]>;"
            yield f'def : InstRW<(instregex "I{n}r[ri]"), [{model}Write{n}]>;'
        yield "}"


def instructions(families):
    for n in range(families):
        regs = f"SRegs{n % SLICES}"
        yield f'def op{n} : SDNode<"BIG::OP{n}", IntegerBinary, [{"SDNPCommutative" * (n % 2)}]>;'
        yield (f'let DecoderNamespace = "Part{4 * n // PER_DECODER}_", Predicates = [Has{n % 8}], '
               f"SchedRW = [Write{n % WRITES}], Itinerary = Stages{n % 8} in")
        yield f'defm I{n} : Family<{n}, "op{n}", op{n}, {regs}>;'
        if n % 2 == 0:
            yield f'def : InstAlias<"op{n}.z\\t$d, $a", (I{n}ri {regs}:$d, {regs}:$a, 0)>;'
        if n % 20 == 0:
            yield (f'let Namespace = "Big", isPseudo = 1, isCodeGenOnly = 1 in def P{n} : '
                   f"Instruction<(outs {regs}:$d)>, "
                   f"PseudoInstExpansion<(I{n}ri {regs}:$d, S0, 1)>;")


def front_end(count):
    for n in range(count):
        parameters = "VORNMatchType<0>" + ", Int32" * (n % 9)
        yield (f"def int_f{n} : Intrinsic<[AnyInt], [{parameters}], [IntrNoMem]> "
               f'{{ let GCCBuiltinName = "__f{n}"; let isTarget = {n % 2}; }}')
        yield f'def option{n} : Option<FlagKind, ["-"], "o{n}">;'
        yield f'def Attribute{n} : EnumAttr<"a{n}">;'


def describe(count):
    families = count // 4
    parts = [registers(count // 10), subtarget(families), instructions(families)]
    parts.append(front_end(count // 20))
    return PRELUDE + "".join(line + "\n" for part in parts for line in part)


def main(count):
    print(describe(int(count)), end="")


if __name__ == "__main__":
    main(*sys.argv[1:])
