// Works out the conversions of each matchable, and writes the code that runs them.

#include "Asm/ConversionTable.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/OutputText.h"

#include <algorithm>
#include <cassert>
#include <variant>

namespace vorn {
namespace {

/// What one result operand, or a custom converter, adds to a row.
struct Conversion {
  std::string SignaturePiece;
  ConversionKind Kind;
  unsigned Argument = 0;
  unsigned MINumOperands = 1;
};

/// The statements that give a parsed operand its number and its constraint letter.
std::string getConstraintCode(const std::string& Letter,
                              const std::string& Advance = "++NumMCOperands") {
  return "      Operands[*(p + 1)]->setMCOperandNum(NumMCOperands);\n"
         "      Operands[*(p + 1)]->setConstraint(\"" +
         Letter + "\");\n      " + Advance + ";\n";
}

std::string getRenderCode(const AsmMatcherInfo& Info, const std::string& Method, unsigned Count) {
  return "      static_cast<" + Info.OperandClass + "&>(*Operands[*(p + 1)])." + Method +
         "(Inst, " + utostr(Count) + ");\n";
}

std::string getAddOperandCode(const std::string& Operand) {
  return "      Inst.addOperand(" + Operand + ");\n";
}

/// Describes the conversion of each kind of result operand.
struct ConversionMaker {
  const AsmMatcherInfo& Info;
  const MatchableInfo& Matchable;
  /// The kinds met so far. Only the first use of a kind gives it statements, so a later one
  /// leaves them empty.
  const StringMap<unsigned>& KnownKinds;
  const std::vector<ConversionKind>& Kinds;
  /// The kind of each class that renders operands, named on its first use.
  DenseMap<const ClassInfo*, std::string>& RenderKindNames;

  bool isKnown(const ConversionKind& Kind) const { return KnownKinds.contains(Kind.Name); }

  /// A render kind is named by its method, and makes as many machine operands as its first use.
  /// Another number gets a kind of its own, named with "_" and the number after: the name of a
  /// method is written with its underscores in pairs, so that one is no other render kind's. A
  /// custom converter of that name is refused where it is encoded.
  std::string getRenderKindName(const std::string& MethodKind, unsigned Count) const {
    const auto Found = KnownKinds.find(MethodKind);
    if (Found == KnownKinds.end() || Kinds[Found->second].IsCustom ||
        Kinds[Found->second].RenderCount == Count)
      return MethodKind;
    return MethodKind + "_" + utostr(Count);
  }

  Conversion operator()(MatchableInfo::RenderAsmOperand Operand) const {
    const auto [Number, Count] = Operand;
    // A constraint "$a = $a" fills the operand from whatever followed it in the statement.
    if (Number == Matchable.AsmOperands.size() || Matchable.AsmOperands[Number].Class->isToken())
      Matchable.fail("two-operand alias constraint drops an operand that no other one fills");
    const ClassInfo& Class = *Matchable.AsmOperands[Number].Class;
    const bool IsReg = Class.isRegisterClass();
    // Else it would share the kind, and so the statements, of register operands.
    if (!IsReg && Class.RenderMethod == "Reg")
      Matchable.fail("a RenderMethod has the name of conversion kind 'CVT_95_Reg'");
    const auto [Named, IsNew] = RenderKindNames.try_emplace(&Class);
    if (IsNew)
      Named->second = getEnumNameForToken("CVT_" + (IsReg ? "Reg" : Class.RenderMethod));
    ConversionKind Kind = {getRenderKindName(Named->second, Count)};
    if (!isKnown(Kind)) {
      Kind.ConvertCode = getRenderCode(Info, Class.RenderMethod, Count);
      Kind.ConstraintCode =
          getConstraintCode(IsReg ? "r" : "m", "NumMCOperands += " + utostr(Count));
      Kind.RenderCount = Count;
    }
    std::string Piece = "__";
    Piece += IsReg ? "Reg" : Class.ClassName;
    Piece += utostr(Count);
    Piece += '_';
    Piece += utostr(Number);
    return {
        .SignaturePiece = std::move(Piece),
        .Kind = std::move(Kind),
        .Argument = Number + Info.HasMnemonicFirst,
        .MINumOperands = Count,
    };
  }

  Conversion operator()(MatchableInfo::TiedOperand Operand) const {
    return {"__Tie" + utostr(Operand.TiedOperandNum), {"CVT_Tied"}, Operand.TiedOperandNum};
  }

  Conversion operator()(MatchableInfo::ImmOperand Operand) const {
    const std::string Value = itostr(Operand.ImmVal);
    const std::string Name = getEnumNameForToken("imm_" + Value);
    ConversionKind Kind = {"CVT_" + Name};
    if (!isKnown(Kind)) {
      Kind.ConvertCode = getAddOperandCode("MCOperand::createImm(" + Value + ")");
      Kind.ConstraintCode = getConstraintCode("");
    }
    return {"__" + Name, std::move(Kind)};
  }

  Conversion operator()(MatchableInfo::RegOperand Operand) const {
    const Record* Reg = Operand.Register;
    const std::string Name = "reg" + (Reg ? Reg->getName() : "0");
    ConversionKind Kind = {"CVT_" + Name};
    if (!isKnown(Kind)) {
      Kind.ConvertCode =
          getAddOperandCode("MCOperand::createReg(" + (Reg ? getQualifiedName(Reg) : "0") + ")");
      Kind.ConstraintCode = getConstraintCode("m");
    }
    return {"__" + Name, std::move(Kind)};
  }
};

/// Makes the conversions that make up the row of a matchable, in order, and hands each to `Use`
/// before it makes the next, which so knows the kinds that those before it added.
template <typename UseFn>
void makeConversions(const AsmMatcherInfo& Info, const MatchableInfo& Matchable,
                     const StringMap<unsigned>& KnownKinds,
                     const std::vector<ConversionKind>& Kinds,
                     DenseMap<const ClassInfo*, std::string>& RenderKindNames, UseFn Use) {
  const std::string& Custom =
      Matchable.getResultInst().TheDef->getValueAsString("AsmMatchConverter");
  if (!Custom.empty() && Matchable.UseInstAsmMatchConverter) {
    checkCppIdentifier(Custom, Matchable.getResultInst().TheDef, "AsmMatchConverter");
    Use(Conversion{"Custom_" + Custom,
                   {.Name = "CVT_" + getEnumNameForToken(Custom),
                    .ConvertCode = "      " + Custom + "(Inst, Operands);\n",
                    .IsCustom = true}});
    return;
  }

  unsigned NumMade = 0;
  for (const MatchableInfo::ResOperand& Operand : Matchable.ResOperands) {
    const auto* Tied = std::get_if<MatchableInfo::TiedOperand>(&Operand);
    if (Tied && Tied->TiedOperandNum >= NumMade)
      Matchable.fail("an operand is tied to machine operand " + Twine(Tied->TiedOperandNum) +
                     ", which the asm string does not provide");
    Conversion Made =
        std::visit(ConversionMaker{Info, Matchable, KnownKinds, Kinds, RenderKindNames}, Operand);
    NumMade += Made.MINumOperands;
    Use(std::move(Made));
  }
}

} // namespace

ConversionTable::ConversionTable(const AsmMatcherInfo& Info) : Info(Info) {
  getConverterOperandID({"CVT_Done"});
  getConverterOperandID(
      {"CVT_Reg", getRenderCode(Info, "addRegOperands", 1), getConstraintCode("r")});
  getConverterOperandID(
      {"CVT_Tied", getAddOperandCode("Inst.getOperand(*(p + 1))"), "      ++NumMCOperands;\n"});
  for (const MatchableInfo* Matchable : Info.Matchables)
    add(*Matchable);
}

const std::string& ConversionTable::getSignature(const MatchableInfo& Matchable) const {
  const auto Found = RowOfMatchable.find(&Matchable);
  assert(Found != RowOfMatchable.end() && "The matchable has no row");
  return Rows[Found->second].Signature;
}

/// The number of the first kind of this name.
unsigned ConversionTable::getConverterOperandID(ConversionKind Kind) {
  const auto [Entry, IsNew] = KindIDs.emplace_second(Kind.Name, Kinds.size());
  if (IsNew)
    Kinds.push_back(std::move(Kind));
  return Entry->second;
}

ConversionTable::Step ConversionTable::encode(ConversionKind Kind, unsigned Argument,
                                              const MatchableInfo& Matchable) {
  const bool IsCustom = Kind.IsCustom;
  const unsigned ID = getConverterOperandID(std::move(Kind));
  if (Kinds[ID].IsCustom != IsCustom)
    Matchable.fail("an AsmMatchConverter has the name of conversion kind '" + Kinds[ID].Name + "'");
  if (ID > UINT8_MAX)
    Matchable.fail("too many operand conversion kinds (at most 256)");
  if (Argument > UINT8_MAX)
    Matchable.fail("operand number does not fit the conversion table (at most 255)");
  return {static_cast<uint8_t>(ID), static_cast<uint8_t>(Argument)};
}

void ConversionTable::add(const MatchableInfo& Matchable) {
  Row NewRow{"Convert", {}};
  makeConversions(Info, Matchable, KindIDs, Kinds, RenderKindNames, [&](Conversion Operand) {
    NewRow.Signature += Operand.SignaturePiece;
    NewRow.Steps.push_back(encode(std::move(Operand.Kind), Operand.Argument, Matchable));
  });
  if (NewRow.Steps.empty())
    NewRow.Signature += "_NoOperands";

  Width = std::max(Width, 2 * NewRow.Steps.size() + 1);
  const auto [Entry, IsNew] = RowOfSignature.emplace_second(NewRow.Signature, Rows.size());
  if (IsNew)
    Rows.push_back(std::move(NewRow));
  else if (Rows[Entry->second].Steps != NewRow.Steps)
    Matchable.fail("two different conversions have the signature '" + NewRow.Signature + "'");
  RowOfMatchable.insert({&Matchable, Entry->second});
}

void ConversionTable::emit(raw_ostream& OS) const {
  emitEnumerations(OS);
  emitRows(OS);

  OS << "void " << Info.ParserClass << R"(::
convertToMCInst(unsigned Kind, MCInst &Inst, unsigned Opcode,
                const OperandVector &Operands) {
  assert(Kind < CVT_NUM_SIGNATURES && "Invalid signature!");
  const uint8_t *Converter = ConversionTable[Kind];
  Inst.setOpcode(Opcode);
)";
  emitLoop(&ConversionKind::ConvertCode, OS);
  OS << "}\n\n";

  OS << "void " << Info.ParserClass << R"(::
convertToMapAndConstraints(unsigned Kind,
                           const OperandVector &Operands) {
  assert(Kind < CVT_NUM_SIGNATURES && "Invalid signature!");
  unsigned NumMCOperands = 0;
  const uint8_t *Converter = ConversionTable[Kind];
)";
  emitLoop(&ConversionKind::ConstraintCode, OS);
  OS << "}\n\n";
}

void ConversionTable::emitEnumerations(raw_ostream& OS) const {
  OS << "namespace {\nenum OperatorConversionKind {\n";
  for (const ConversionKind& Kind : Kinds)
    OS << "  " << Kind.Name << ",\n";
  OS << "  CVT_NUM_CONVERTERS\n};\n\nenum InstructionConversionKind {\n";
  for (const Row& Entry : Rows)
    OS << "  " << Entry.Signature << ",\n";
  OS << "  CVT_NUM_SIGNATURES\n};\n\n} // end anonymous namespace\n\n";
}

void ConversionTable::emitRows(raw_ostream& OS) const {
  OS << "static const uint8_t ConversionTable[CVT_NUM_SIGNATURES][" << Width << "] = {\n";
  for (const auto& [Signature, Steps] : Rows) {
    OS << "  // " << Signature << "\n  { ";
    for (const auto [KindID, Argument] : Steps)
      OS << Kinds[KindID].Name << ", " << unsigned{Argument} << ", ";
    OS << "CVT_Done },\n";
  }
  OS << "};\n\n";
}

/// Writes the loop that runs a row, with the given statements of each kind.
void ConversionTable::emitLoop(std::string ConversionKind::*Code, raw_ostream& OS) const {
  OS << R"(  for (const uint8_t *p = Converter; *p; p+= 2) {
    switch (*p) {
    default: vorn_unreachable("invalid conversion entry!");
)";
  // A custom converter numbers no operands, but its rows must not reach the default.
  for (const ConversionKind& Kind : Kinds)
    if (!(Kind.*Code).empty() || Kind.IsCustom)
      OS << "    case " << Kind.Name << ":\n" << Kind.*Code << "      break;\n";
  OS << "    }\n  }\n";
}

} // namespace vorn
