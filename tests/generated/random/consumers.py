"""The translation units that compile each action's output against tests/consumer.

Each unit includes the output with the section macros its backend writes, and declares what the
consumer leaves to the compiler: the methods and functions that the description names, and its
target nodes. Those are read from the records, as `rundel -print-records` shows them, never from
the output. An action's unit may also include the enumerations that other actions wrote."""

import re

RECORD = re.compile(r"^def (.*?) \{\t// (.*)$")
FIELD = re.compile(r"^  (?:field )?(.+?) (\w+) = (.*);$")
OPERATIONS = set("""FloatConstant Block ADD SUB MUL AND OR XOR SMULHIGH UMULHIGH SDIV UDIV SREM UREM
    DIVREM SHL SSHR USHR FADD FNEG SEXT TRUNC BITCAST SEXT_FROM COMPARE SELECT PACK CLOCK TEST JUMP
    BRANCH CALL LOAD STORE PURE_INTRINSIC Opaque Constant Condition Type""".split())


class Records:
    """The defs of a description: for each, its classes and the text of each field's value."""

    def __init__(self, text):
        self.defs = {}
        current = None
        for line in text.splitlines():
            if match := RECORD.match(line):
                current = {"classes": set(match[2].split()), "fields": {}}
                self.defs[match[1]] = current
            elif current is not None and (match := FIELD.match(line)):
                current["fields"][match[2]] = match[3]

    def of(self, kind):
        return [(name, record["fields"]) for name, record in self.defs.items() if kind in record["classes"]]

    def strings(self, kind, field):
        """The set values of a string field, without their quotes."""
        values = set()
        for _, fields in self.of(kind):
            value = fields.get(field, "?")
            if value.startswith('"') and value != '""':
                values.add(value[1:-1])
        return sorted(values)

    def target(self):
        found = self.of("Target")
        return found[0][0] if found else "Unknown"

    def namespace(self):
        """The namespace of the target's own instructions, which the target's name need not be."""
        for _, fields in self.of("Instruction"):
            if fields.get("Namespace", '""') not in ('""', '"TargetOpcode"'):
                return fields["Namespace"][1:-1]
        return self.target()


# What the conditions that the generator writes may use, wherever it puts them.
CONDITIONS = """
namespace vorn {
struct Conditions {
  bool isFast() const { return true; }
  bool isSmall() const { return false; }
  int Level = 0;
};
inline const Conditions* const Subtarget = nullptr;
} // namespace vorn
"""


# The C++ keywords among the names that descriptions are drawn with.
KEYWORDS = {"this", "union", "int", "new", "delete", "class", "default", "register", "case"}


def identifiers(names):
    """Those of the names that C++ can declare."""
    return [name for name in names if re.fullmatch(r"[A-Za-z_]\w*", name) and name not in KEYWORDS]


def callables(names, result, const=""):
    """Members or functions that take whatever they are given; those called with template
    arguments, as in `select<4>`, take any of those too."""
    text = "".join(f"  template <typename... A> {result} {name}(A&&...){const};\n" for name in identifiers(names))
    templates = {match[1] for name in names if (match := re.fullmatch(r"(\w+)<[^<>]*>", name))}
    return text + "".join(f"  template <auto... P, typename... A> {result} {name}(A&&...){const};\n"
                          for name in identifiers(sorted(templates)))


def node_classes(r):
    """The class templates that the description's nodes name, as plain nodes, each in its namespace:
    the selector's own for an unqualified name, else from the global one on."""
    inner, outer = set(), {}
    for value in r.strings("SDNode", "SDClass"):
        if match := re.fullmatch(r"(::(?:\w+::)*)?(\w+)<[^<>]*>", value):
            (outer.setdefault(match[1][2:-2], set()) if match[1] else inner).add(match[2])
    declare = lambda names: "".join(f"template <auto...> using {name} = vorn::SDNode;\n" for name in identifiers(sorted(names)))
    text = "".join(f"namespace {space} {{\n{declare(names)}}}\n" for space, names in sorted(outer.items()))
    return text, declare(inner)


def include(path, *sections):
    return "".join(f"#define {section}\n" for section in sections) + f'#include "{path}"\n' + \
        "".join(f"#undef {section}\n" for section in sections)


def deprecations(r):
    """The functions that decide whether an instruction is deprecated, which the descriptors name."""
    names = identifiers(r.strings("Instruction", "ComplexDeprecationPredicate"))
    return "namespace vorn {\n" + "".join(f"bool get{name}DeprecationInfo(const MCInst&);\n" for name in names) + "}\n"


# The sections of the three tables that others build on, by how much of them a unit needs.
REGISTERS = {"enum": ["GET_REGINFO_ENUM"], "desc": ["GET_REGINFO_ENUM", "GET_REGINFO_MC_DESC"],
             "all": ["GET_REGINFO_ENUM", "GET_REGINFO_MC_DESC", "GET_REGINFO_HEADER", "GET_REGINFO_TARGET_DESC"]}
INSTRUCTIONS = {"enum": ["GET_INSTRINFO_ENUM"], "desc": ["GET_INSTRINFO_ENUM", "GET_INSTRINFO_MC_DESC"],
                "all": ["GET_INSTRINFO_ENUM", "GET_INSTRINFO_MC_DESC", "GET_INSTRINFO_HEADER",
                        "GET_INSTRINFO_CTOR_DTOR", "GET_INSTRINFO_OPERAND_ENUM", "GET_INSTRINFO_NAMED_OPS",
                        "GET_INSTRINFO_OPERAND_TYPES_ENUM", "GET_INSTRMAP_INFO"]}


def prelude(r, out, levels):
    """The tables that `levels` asks for: for each of register-info, subtarget and instr-info, none,
    "enum", "desc" or "all"; the packetizer comes with all of the subtarget if it is in `out`."""
    t = r.target()
    text = CONDITIONS
    if identifiers([f"{t}FrameLowering"]):  # The class a target name cannot begin is never named.
        text += f"namespace vorn {{ class {t}FrameLowering : public TargetFrameLowering {{}}; }}\n"
    if level := levels.get("register-info"):
        text += include(out["register-info"], *REGISTERS[level])
    if level := levels.get("subtarget"):
        text += include(out["subtarget"], "GET_SUBTARGETINFO_ENUM")
        if level != "enum":
            text += subtarget(r, out)
    text += deprecations(r)
    if level := levels.get("instr-info"):
        text += include(out["instr-info"], *INSTRUCTIONS[level])
    return text


def feature_members(r):
    members = {}
    for _, fields in r.of("SubtargetFeature"):
        member, value = fields.get("Attribute", '""')[1:-1], fields.get("Value", '""')[1:-1]
        members[member] = "bool" if value in ("true", "false") else "int"
    return "".join(f"  {members[member]} {member} = {{}};\n" for member in identifiers(sorted(members)))


def subtarget(r, out):
    t = r.target()
    dfa = include(out["dfa-packetizer"]) if "dfa-packetizer" in out else ""
    return f"""{include(out["subtarget"], "GET_SUBTARGETINFO_MC_DESC", "GET_SUBTARGETINFO_HEADER")}
{dfa}
namespace vorn {{
struct {t}Subtarget : {t}GenSubtargetInfo {{
  {t}Subtarget(StringRef CPU, StringRef FS) : {t}GenSubtargetInfo({{}}, CPU, FS) {{}}
  void ParseSubtargetFeatures(StringRef CPU, StringRef FS);
{feature_members(r)}}};
}} // namespace vorn
{include(out["subtarget"], "GET_SUBTARGETINFO_TARGET_DESC", "GET_SUBTARGETINFO_CTOR")}"""


def chosen(r, field, defaults):
    """The fields of the first record in a list field of the Target record, such as its parser."""
    for _, fields in r.of("Target"):
        names = re.findall(r"[\w.-]+", fields.get(field, "[]"))
        if names and names[0] in r.defs:
            found = r.defs[names[0]]["fields"]
            return {key: found.get(key, value) for key, value in defaults.items()}
    return defaults


def asm_matcher(r, out):
    t = r.target()
    parser = chosen(r, "AssemblyParsers", {"AsmParserClassName": '"AsmParser"', "AsmParserInstCleanup": '""'})
    name, cleanup = parser["AsmParserClassName"][1:-1], parser["AsmParserInstCleanup"][1:-1]
    methods = []
    for _, fields in r.of("AsmOperandClass"):
        operand = fields.get("Name", '""')[1:-1]
        predicate, render = fields.get("PredicateMethod", "?"), fields.get("RenderMethod", "?")
        methods.append(predicate[1:-1] if predicate != "?" else f"is{operand}")
        methods.append(render[1:-1] if render != "?" else f"add{operand}Operands")
    methods = sorted(set(methods) - {"isReg", "isImm", "isToken", "addRegOperands", "addImmOperands"})
    parse = r.strings("AsmOperandClass", "ParserMethod")
    convert = r.strings("Instruction", "AsmMatchConverter") + ([cleanup] if cleanup else [])
    return f"""using namespace vorn;
namespace {{
{include(out["asm-matcher"], "GET_REGISTER_MATCHER", "GET_SUBTARGET_FEATURE_NAME")}
using SMLoc = int;
/// Whatever a custom parser is to return, as the class declares that type only when it needs it.
struct AnyResult {{
  template <typename T> operator T() const;
}};
struct {t}Operand : MCParsedAsmOperand {{
  using MCParsedAsmOperand::MCParsedAsmOperand;
  SMLoc getStartLoc() const {{ return 0; }}
{callables(methods, "bool", " const")}}};
class {t}{name} : public MCTargetAsmParser {{
public:
  enum {{
    Match_Unused = FirstTargetMatchCode,
{include(out["asm-matcher"], "GET_OPERAND_DIAGNOSTIC_TYPES")}  }};
{include(out["asm-matcher"], "GET_ASSEMBLER_HEADER")}
{callables(parse, "AnyResult")}{callables(convert, "void")}
  const MCSubtargetInfo& getSTI() const;
  {t}{name}& getParser();
  void Warning(SMLoc, const std::string&, ArrayRef<SMLoc>);
  MCInstrInfo MII;
}};
{include(out["asm-matcher"], "GET_MATCHER_IMPLEMENTATION")}
}} // namespace
"""


def asm_writer(r, out):
    t = r.target()
    writer = chosen(r, "AssemblyWriters", {"AsmWriterClassName": '"InstPrinter"', "PassSubtarget": "0"})
    sti = "const MCSubtargetInfo&, " if writer["PassSubtarget"] != "0" else ""
    alt = ", unsigned AltIdx" if len(r.of("RegAltNameIndex")) > 1 else ""
    methods = sorted(set(r.strings("OperandBase", "PrintMethod")) | {"printOperand"})
    return f"""namespace {{
using namespace vorn;
struct {t}{writer["AsmWriterClassName"][1:-1]} {{
  void printInstruction(const MCInst*, {sti}raw_ostream&);
  bool printAliasInstr(const MCInst*, {sti}raw_ostream&);
  void printCustomAliasOperand(const MCInst*, unsigned, unsigned, {sti}raw_ostream&);
  static const char* getRegisterName(unsigned{alt});
  void PrintSpecial(const MCInst*, {sti}raw_ostream&, const char*);
{callables(methods, "void")}  MCRegisterInfo MRI;
}};
{include(out["asm-writer"], "PRINT_ALIAS_INSTR")}
}} // namespace
"""


def emitter(r, out):
    t = r.target()
    methods = r.strings("Operand", "EncoderMethod") + r.strings("Instruction", "PostEncoderMethod")
    return f"""namespace vorn {{
struct {t}MCCodeEmitter {{
  uint64_t getBinaryCodeForInstr(const MCInst&, SmallVectorImpl<MCFixup>&, const MCSubtargetInfo&) const;
  uint64_t getMachineOpValue(const MCInst&, const MCOperand&, SmallVectorImpl<MCFixup>&,
                             const MCSubtargetInfo&) const;
{callables(methods, "uint64_t", " const")}}};
{include(out["emitter"])}
}} // namespace vorn
"""


def disassembler(r, out):
    classes = [f"Decode{name}RegisterClass" for name, _ in r.of("RegisterClass")]
    methods = classes + r.strings("Operand", "DecoderMethod") + r.strings("Instruction", "DecoderMethod")
    declared = "".join(f"template <typename... A> DecodeStatus {name}(MCInst&, A...);\n"
                       for name in identifiers(sorted(set(methods))))
    return f"""namespace vorn {{
{declared}}} // namespace vorn
{include(out["disassembler"])}
"""


def bit_list(text):
    """The bits of a printed bits value, the least significant first."""
    return [bit.strip() for bit in text.strip("{ }").split(",")][::-1] if text.startswith("{") else []


def instruction_set(r, flag):
    """Whether the target's instruction set has the bit set."""
    for _, fields in r.of("Target"):
        chosen = r.defs.get(fields.get("InstructionSet", ""))
        return chosen is not None and chosen["fields"].get(flag) == "1"
    return False


def is_simple_operand(r, name):
    """Whether the type makes one machine operand, which the encoder and the decoder read whole."""
    found = r.defs.get(name)
    if found is None:
        return False
    classes = found["classes"]
    return bool(classes & {"RegisterClass", "RegisterOperand"}) or \
        ("Operand" in classes and found["fields"].get("MIOperandInfo") == "(ops)")


def word_models(r):
    """For each instruction that the decoder holds and that has simple operands only: its opcode,
    table, width, and the mask and value of its fixed bits and the mask of its soft-fail bits, as
    the word numbers them: a little-endian encoding numbers its bits from the top."""
    little = instruction_set(r, "isLittleEndianEncoding")
    models = []
    for name, fields in r.of("Instruction"):
        if any(fields.get(flag) == "1" for flag in ("isPseudo", "isCodeGenOnly", "isAsmParserOnly")):
            continue
        size = int(fields.get("Size", "0")) if fields.get("Size", "0").isdigit() else 0
        inst, soft = bit_list(fields.get("Inst", "")), bit_list(fields.get("SoftFail", ""))
        space = fields.get("Namespace", '""')[1:-1]
        operands = re.findall(r"[(, ]([^ ,()]+):\$", fields.get("OutOperandList", "") + fields.get("InOperandList", ""))
        if size == 0 or space == "TargetOpcode" or len(inst) < size * 8 or fields.get("DecoderMethod") != '""' \
                or "variable_ops" in fields.get("InOperandList", "") or not all(is_simple_operand(r, op) for op in operands) \
                or not identifiers([name, space]) or len(identifiers([name, space])) != 2 or all(bit == "?" for bit in inst):
            continue
        width = size * 8
        place = (lambda bit: len(inst) - 1 - bit) if little else (lambda bit: bit)
        mask = value = soft_mask = 0
        for bit, text in enumerate(inst):
            if text in ("0", "1") and place(bit) < width:
                mask |= 1 << place(bit)
                value |= int(text) << place(bit)
        for bit, text in enumerate(soft):
            if text == "1" and 0 <= place(bit) < width:
                soft_mask |= 1 << place(bit)
        if soft_mask & ~mask:
            soft_mask = 0  # A soft-fail bit over an open one: the decoder only reports it.
        namespace = fields.get("DecoderNamespace", '""')[1:-1]
        models.append((f"{space}::{name}", f"DecoderTable{namespace}{width}", width, mask, value, soft_mask))
    return models


def round_trip(r, out):
    """A program that decodes words of each instruction with simple operands, encodes what it
    decoded and decodes that again: the decoder must read back what the encoder wrote, with the
    soft-fail bits of the description. None if no instruction can be held so, and for the plain
    encodings, which a fixture of their own holds, so that the checks stay quick."""
    if not any(instruction_set(r, flag) for flag in ("isLittleEndianEncoding", "decodePositionallyEncodedOperands")):
        return None
    models = word_models(r)
    if not models:
        return None
    t = r.target()
    registers = [f"Decode{name}RegisterClass" for name, _ in r.of("RegisterClass")]
    registers += [f"DecodePointerLikeRegClass{fields.get('RegClassKind')}" for _, fields in r.of("PointerLikeRegClass")]
    others = sorted(set(r.strings("Operand", "DecoderMethod") + r.strings("Instruction", "DecoderMethod")) - set(registers))
    decoders = "".join(f"template <typename V, typename... A> DecodeStatus {name}(MCInst& MI, V Value, A...) {{\n"
                       f"  MI.addOperand(MCOperand::create{kind}(Value));\n  return MCDisassembler::Success;\n}}\n"
                       for kind, names in (("Reg", registers), ("Imm", others)) for name in identifiers(sorted(set(names))))
    encoders = "".join(f"  template <typename... A> uint64_t {name}(const MCInst& MI, unsigned N, A&&...) const {{\n"
                       f"    return getMachineOpValue(MI, MI.getOperand(N));\n  }}\n"
                       for name in identifiers(r.strings("Operand", "EncoderMethod")))
    encoders += "".join(f"  template <typename... A> uint64_t {name}(const MCInst&, uint64_t Value, A&&...) const {{\n"
                        f"    return Value;\n  }}\n" for name in identifiers(r.strings("Instruction", "PostEncoderMethod")))
    rows = "".join(f"  {{{opcode}, {table}, {width}, {mask:#x}u, {value:#x}u, {soft:#x}u}},\n"
                   for opcode, table, width, mask, value, soft in models)
    return f"""{HEAD}#include <iostream>
#include <random>
{include(out["instr-info"], "GET_INSTRINFO_ENUM")}{include(out["subtarget"], "GET_SUBTARGETINFO_ENUM")}
namespace vorn {{
{decoders}
struct {t}MCCodeEmitter {{
  uint64_t getBinaryCodeForInstr(const MCInst&, SmallVectorImpl<MCFixup>&, const MCSubtargetInfo&) const;
  template <typename... A> uint64_t getMachineOpValue(const MCInst&, const MCOperand& Op, A&&...) const {{
    return Op.isReg() ? Op.getReg() : Op.getImm();
  }}
{encoders}}};
{include(out["emitter"])}
}} // namespace vorn
{include(out["disassembler"])}
using namespace vorn;
namespace {{
struct Model {{
  unsigned Opcode;
  const uint8_t* Table;
  unsigned Width;
  uint64_t Mask, Value, Soft;
}};
const Model Models[] = {{
{rows}}};

const Model* find(unsigned Opcode) {{
  for (const Model& Each : Models)
    if (Each.Opcode == Opcode)
      return &Each;
  return nullptr;
}}

std::ostream& operator<<(std::ostream& OS, DecodeStatus Status) {{
  return OS << (Status == MCDisassembler::Success ? "success" : Status == MCDisassembler::SoftFail ? "soft failure" : "failure");
}}

/// Whether a word that differs from the encoding `Word` of `MI` in `Flipped` decodes as `MI`,
/// with the status that the flipped soft-fail bits call for.
bool readsBack(const Model& Each, const MCSubtargetInfo& STI, const MCInst& MI, uint64_t Word, uint64_t Flipped) {{
  MCInst Again;
  const DecodeStatus Status = decodeInstruction(Each.Table, Again, Word ^ Flipped, 0, nullptr, STI);
  if (Status != MCDisassembler::Fail && Again.getOpcode() != MI.getOpcode())
    return true; // Another instruction claims the word, which drawn encodings may share.
  const DecodeStatus Expected = Flipped ? MCDisassembler::SoftFail : MCDisassembler::Success;
  if (Status == Expected && Again == MI)
    return true;
  std::cout << "0x" << std::hex << (Word ^ Flipped) << " decodes to " << Status << ", " << Again << ", not to "
            << Expected << ", " << MI << "\\n";
  return false;
}}
}} // namespace

int main() {{
  std::mt19937_64 Random(1);
  FeatureBitset All;
  All.set();
  for (const FeatureBitset& Features : {{FeatureBitset(), All}}) {{
    const MCSubtargetInfo STI(Features);
    for (const Model& Each : Models) {{
      for (int Count = 0; Count != 16; ++Count) {{
        const uint64_t Word = (Each.Value | (Random() & ~Each.Mask)) & (~uint64_t{{0}} >> (64 - Each.Width));
        MCInst MI;
        if (decodeInstruction(Each.Table, MI, Word, 0, nullptr, STI) == MCDisassembler::Fail)
          continue;
        const Model* Decoded = find(MI.getOpcode());
        if (!Decoded)
          continue;
        uint64_t Encoded;
        try {{
          std::vector<MCFixup> Fixups;
          Encoded = {t}MCCodeEmitter().getBinaryCodeForInstr(MI, Fixups, STI);
        }} catch (const std::exception&) {{
          continue; // Fewer operands than the encoder reads.
        }}
        if (!readsBack(*Decoded, STI, MI, Encoded, 0)) {{
          std::cout << "which the encoder wrote for it, from 0x" << std::hex << Word << "\\n";
          return 1;
        }}
        for (unsigned Bit = 0; Bit != Decoded->Width; ++Bit) {{
          if ((Decoded->Soft >> Bit & 1) && !readsBack(*Decoded, STI, MI, Encoded, uint64_t{{1}} << Bit)) {{
            std::cout << "with its soft-fail bit " << std::dec << Bit << " flipped\\n";
            return 1;
          }}
        }}
      }}
    }}
  }}
  return 0;
}}
"""


def pseudo_lowering(r, out):
    t = r.target()
    return f"""namespace {{
using namespace vorn;
struct {t}AsmPrinter {{
  using MCStreamer = std::optional<MCInst>;
  bool emitPseudoExpansionLowering(MCStreamer&, const MachineInstr*);
  void EmitToStreamer(MCStreamer&, const MCInst&);
  bool lowerOperand(const MCOperand&, MCOperand&);
}};
{include(out["pseudo-lowering"])}
}} // namespace
"""


def target_nodes(r, outer):
    """The enumerators of the description's own selection nodes, within the namespace of the
    consumer, or with `outer` set those from the global namespace on."""
    spaces = {}
    for _, fields in r.of("SDNode"):
        opcode = fields.get("Opcode", '""')[1:-1]
        if "::" in opcode.removeprefix("::") and opcode.startswith("::") == outer:
            space, name = opcode.removeprefix("::").rsplit("::", 1)
            if not (space == "ISD" and name in OPERATIONS):
                spaces.setdefault(space, set()).add(name)
    # The consumer's own enumeration cannot grow, so further nodes of ISD are constants beside it.
    text = "".join(f"namespace ISD {{ inline constexpr unsigned {name} = {500 + number}; }}\n"
                   for number, name in enumerate(sorted(identifiers(spaces.pop("ISD", set())))))
    for space, names in sorted(spaces.items()):
        listed = ", ".join(f"{name} = {1000 + number}" for number, name in enumerate(sorted(identifiers(names))))
        text += f"namespace {space} {{ enum NodeType : unsigned {{ {listed} }}; }}\n"
    return text


def selectors(r, out):
    """Both selectors, each in a class of its own, after the names that their tables use."""
    t = r.target()
    functions = callables(r.strings("ComplexPattern", "SelectFunc"), "bool")
    outer_classes, inner_classes = node_classes(r)
    text = f"namespace vorn {{\nnamespace TargetOpcode = {r.namespace()};\n{target_nodes(r, False)}}} // namespace vorn\n"
    text += target_nodes(r, True) + outer_classes
    for action, base in [("dag-isel", "SelectionDAGISel"), ("fast-isel", "FastISel")]:
        if action in out:
            text += f"""namespace {{
using namespace vorn;
struct {base}Selector : {base} {{
  {base}Selector(const MCInstrInfo& I, const MCRegisterInfo& R) : {base}(I, R) {{}}
{functions}{inner_classes}
{include(out[action])}
}};
}} // namespace
"""
    return text


def callingconv(r, out):
    hand = [name for name, fields in r.of("CallingConv") if fields.get("Custom") == "1"]
    functions = sorted(set(identifiers(hand + r.strings("CCCustom", "FuncName"))))
    declared = "".join(f"bool {name}(unsigned, MVT, MVT, CCValAssign::LocInfo, ISD::ArgFlagsTy, CCState&);\n"
                       for name in functions)
    return f"""namespace {{
using namespace vorn;
{declared}
{include(out["callingconv"])}
}} // namespace
"""


def intrinsics(r, out, action):
    own = action == "tgt-intrinsic"
    prefixes = [fields.get("TargetPrefix", '""')[1:-1] for _, fields in r.of("Intrinsic")
                if fields.get("isTarget") == "1"]
    space = f"{prefixes[0] if prefixes else ''}Intrinsic" if own else "Intrinsic"
    first = "last_common_intrinsic = Intrinsic::num_intrinsics - 1" if own else "not_intrinsic"
    tail = "" if own else ", num_intrinsics"
    lookups = () if own else ("GET_VORN_INTRINSIC_FOR_GCC_BUILTIN", "GET_VORN_INTRINSIC_FOR_MS_BUILTIN")
    common = "namespace Intrinsic { enum ID : unsigned { not_intrinsic, num_intrinsics = 1 }; }\n" if own else ""
    return f"""#include "Attributes.h"
namespace vorn {{
{common}namespace {space} {{
enum ID : unsigned {{
  {first},
{include(out[action], "GET_INTRINSIC_ENUM_VALUES")}  {tail}
}};
const char* const Names[] = {{
  "",
{include(out[action], "GET_INTRINSIC_NAME_TABLE")}}};
bool isOverloaded(ID id) {{
{include(out[action], "GET_INTRINSIC_OVERLOAD_TABLE")}}}
AttributeSet getAttributes(VORNContext& C, ID id);
ID getIntrinsicForGCCBuiltin(const char* TargetPrefix, const char* BuiltinName);
ID getIntrinsicForMSBuiltin(const char* TargetPrefix, const char* BuiltinName);
}} // namespace {space}
{include(out[action], "GET_INTRINSIC_ATTRIBUTES", "GET_INTRINSIC_GENERATOR_GLOBAL", *lookups)}
}} // namespace vorn
"""


def options(r, out):
    names = identifiers(name for name, _ in r.of("OptionFlag"))
    flags = ", ".join(f"{name} = {1 << number}" for number, name in enumerate(names))
    return f"""namespace {{
enum Flag {{ NoFlag = 0, {flags} }};
#define PREFIX(Name, Texts) const char* const Name[] = Texts;
{include(out["opt-parser-defs"])}
#undef PREFIX
struct Row {{
  const char* const* Prefixes;
  const char* Name;
  const char* ID;
  const char* Kind;
  const char* Group;
  const char* Alias;
  const char* AliasArgs;
  int Flags, NumArgs;
  const char* Help;
  const char* MetaVar;
}};
const Row Rows[] = {{
#define OPTION(Prefixes, Name, ID, Kind, Group, Alias, ...) {{Prefixes, Name, #ID, #Kind, #Group, #Alias, __VA_ARGS__}},
{include(out["opt-parser-defs"])}
#undef OPTION
}};
}} // namespace
"""


def attributes(r, out):
    declared = ""
    for kind, field, signature in [("CompatRule", "CompatFunc", "bool {}(const Function&, const Function&)"),
                                   ("MergeRule", "MergeFunc", "void {}(Function&, const Function&)")]:
        for rule in r.strings(kind, field):
            if match := re.fullmatch(r"(\w+)(<\w+>)?", rule):
                head = "template <typename Attr> " if match[2] else ""
                declared += head + signature.format(match[1]) + ";\n"
    declared = "".join(sorted(set(declared.splitlines(keepends=True))))
    return f"""#include "Attributes.h"
using namespace vorn;
namespace {{
{declared}
{include(out["attrs"], "GET_ATTR_KIND_FROM_NAME", "GET_ATTR_COMPAT_FUNC")}
}} // namespace
"""


# The headers that most units include, compiled once ahead of them.
PRECOMPILED = ["FastISel.h", "SelectionDAGISel.h", "vorn/Target/TargetRegisterInfo.h", "MCTargetAsmParser.h",
               "TargetSubtargetInfo.h", "MCInstrInfo.h", "CallingConv.h", "MCCodeEmitter.h", "MCDisassembler.h",
               "MachineInstr.h", "vorn/CodeGen/TargetSchedule.h", "vorn/CodeGen/DFAPacketizer.h",
               "vorn/Support/Debug.h", "vorn/Support/LEB128.h", "<optional>"]
# For each action that the prelude does not cover: its body, and how much of the tables it needs.
BODIES = {
    "asm-matcher": (asm_matcher, {"subtarget": "enum", "register-info": "enum", "instr-info": "desc"}),
    "asm-writer": (asm_writer, {"instr-info": "enum", "register-info": "desc"}),
    "emitter": (emitter, {"instr-info": "enum"}),
    "disassembler": (disassembler, {"instr-info": "enum", "subtarget": "enum"}),
    "pseudo-lowering": (pseudo_lowering, {"instr-info": "enum", "register-info": "enum"}),
    "dag-isel": (selectors, {"register-info": "all", "instr-info": "desc", "subtarget": "enum"}),
    "fast-isel": (selectors, {"register-info": "all", "instr-info": "desc", "subtarget": "enum"}),
    "callingconv": (callingconv, {"register-info": "enum"}),
    "opt-parser-defs": (options, {}),
}
TABLES = {"register-info": {"register-info": "all"},
          "subtarget": {"subtarget": "all"},
          "dfa-packetizer": {"subtarget": "all"},
          "instr-info": {"register-info": "enum", "subtarget": "enum", "instr-info": "all"}}
APART = {"attrs": attributes, "intrinsic": lambda r, out: intrinsics(r, out, "intrinsic"),
         "tgt-intrinsic": lambda r, out: intrinsics(r, out, "tgt-intrinsic")}
COMPILED = set(BODIES) | set(TABLES) | set(APART)


def needs(action):
    """The actions whose output the unit of `action` includes, itself among them."""
    if action in APART:
        return {action}
    levels = TABLES.get(action) or BODIES[action][1]
    return set(levels) | {action} | ({"subtarget"} if action == "dfa-packetizer" else set())


def unit(r, out, action):
    """The unit that compiles the output of `action`; `out` holds the files of `needs(action)`."""
    if action in APART:
        return APART[action](r, out)
    if action in TABLES:
        return HEAD + prelude(r, out, TABLES[action])
    make, levels = BODIES[action]
    return HEAD + prelude(r, out, levels) + make(r, {action: out[action]})


def whole(r, out):
    """One unit for all that `out` holds but the units apart, as a compiler would include them."""
    text = HEAD + prelude(r, out, {table: "all" for table in ("register-info", "subtarget", "instr-info")
                                   if table in out})
    bodies = {make for action, (make, _) in BODIES.items() if needs(action) <= set(out)}
    for action, (make, _) in BODIES.items():
        if make in bodies:
            text += make(r, {other: path for other, path in out.items() if needs(other) <= set(out)})
            bodies.discard(make)
    return text


HEAD = '#include "consumer.h"\n'
