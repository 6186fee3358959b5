// The base of a generated DAG selector, with the interpreter of its table.

#pragma once

#include "MCInstrInfo.h"
#include "MatcherTable.h"
#include "SelectionDAG.h"

namespace vorn {

/// Selects the root of one graph. What a compiler would do about chains, glue and memory is only
/// written to a log.
class SelectionDAGISel {
public:
  SelectionDAGISel(const MCInstrInfo& Instrs, const MCRegisterInfo& Registers)
      : Instrs(Instrs), Registers(Registers) {}
  virtual ~SelectionDAGISel() = default;

  /// The log of the pattern that matches, each step ended by "; ", and then the values that replace
  /// the root; or "no match". The flags of a machine node follow its name: LW+chain+memory(p, #0).
  std::string select(StringRef Graph) {
    Root = DAG.parse(Graph).getNode();
    return SelectCode(Root) ? Outcome : "no match";
  }

  /// Requires an earlier call of `select`.
  const MatcherTable& getTable() const { return Table.value(); }

protected:
  using ComplexResults = SmallVectorImpl<std::pair<SDValue, SDNode*>>;

  // The generated text defines the first, and those of the others that its table refers to.
  virtual SDNode* SelectCode(SDNode* N) = 0;
  virtual bool CheckPatternPredicate(unsigned) const { vorn_unreachable("no pattern predicates"); }
  virtual bool CheckNodePredicate(SDNode*, unsigned) const { vorn_unreachable("no predicates"); }
  virtual bool CheckComplexPattern(SDNode*, SDNode*, SDValue, unsigned, ComplexResults&) {
    vorn_unreachable("no complex patterns");
  }
  virtual SDValue RunSDNodeXForm(SDValue, unsigned) { vorn_unreachable("no transforms"); }

  SDNode* SelectCodeCommon(SDNode* N, const unsigned char* Bytes, size_t Size) {
    if (!Table)
      Table.emplace(makeArrayRef(Bytes, Size));
    return run(Table->Root, {.Path = {{N}}, .Slots = {}, .Log = ""}) ? N : nullptr;
  }

  SDValue makeImmediate(int64_t Value, MVT VT) { return DAG.getTargetConstant(Value, VT); }

private:
  using Entry = MatcherTable::Entry;

  /// All that a failed alternative must leave no trace in.
  struct State {
    SDValue slot(uint64_t Number) const { return Slots.at(Number).first; }
    std::vector<SDValue> slots(const std::vector<uint64_t>& Numbers) const {
      std::vector<SDValue> Values;
      for (const uint64_t Number : Numbers)
        Values.push_back(slot(Number));
      return Values;
    }
    void push(SDValue V) { Slots.emplace_back(V, nullptr); }
    void log(const std::string& Step) { Log += Step + "; "; }

    std::vector<SDValue> Path; ///< From the root to the current node.
    ComplexResults Slots;      ///< Each value with the node that uses it.
    std::string Log;
  };

  /// Pointers are 32 bits wide.
  static MVT::SimpleValueType resolve(uint64_t Type) {
    return Type == MVT::iPTR ? MVT::i32 : MVT::SimpleValueType(Type);
  }
  static MVT::SimpleValueType typeOf(SDValue V) { return V->Types.at(V.ResNo); }

  bool run(const MatcherTable::Chain& Entries, State S) {
    for (const Entry& E : Entries) {
      if (!E.Alternatives.empty())
        return choose(E, S);
      if (E.Child >= 0)
        S.Path.push_back(S.Path.back()->Operands.at(E.Child));
      if (!step(E, S))
        return false;
      if (E.Child >= 0)
        S.Path.pop_back();
    }
    Outcome = S.Log;
    return !Entries.empty();
  }

  /// A scope tries all its alternatives, a switch only the first with the right key.
  bool choose(const Entry& E, const State& S) {
    const SDValue N = S.Path.back();
    for (const auto& [Key, Body] : E.Alternatives) {
      if (E.Opcode == OPC_Scope && run(Body, S))
        return true;
      if ((E.Opcode == OPC_SwitchOpcode && Key == N->Opcode) ||
          (E.Opcode == OPC_SwitchType && resolve(Key) == typeOf(N)))
        return run(Body, S);
    }
    return false;
  }

  bool step(const Entry& E, State& S) {
    const SDValue N = S.Path.back();
    const uint64_t Field = E.Fields.empty() ? 0 : E.Fields[0];
    switch (E.Opcode) {
      case OPC_CheckSame:
        return N == S.slot(Field);
      case OPC_CheckOpcode:
        return N->Opcode == Field;
      case OPC_CheckType:
        return typeOf(N) == resolve(Field);
      case OPC_CheckInteger:
        return N->is(ISD::Constant, Field);
      case OPC_CheckCondCode:
        return N->is(ISD::Condition, Field);
      case OPC_CheckValueType:
        return N->is(ISD::Type, Field);
      case OPC_CheckAndImm:
        return isMasking(N, ISD::AND, Field);
      case OPC_CheckOrImm:
        return isMasking(N, ISD::OR, Field);
      case OPC_CheckPatternPredicate:
        return CheckPatternPredicate(Field);
      case OPC_CheckPredicate:
        return CheckNodePredicate(N.getNode(), Field);
      case OPC_CheckComplexPat: {
        const auto [Operand, Parent] = S.Slots.at(E.Fields[1]);
        return CheckComplexPattern(Root, Parent, Operand, Field, S.Slots);
      }
      case OPC_MoveChild:
        S.Path.push_back(N->Operands.at(Field));
        return true;
      case OPC_MoveParent:
        S.Path.pop_back();
        return true;
      case OPC_RecordNode:
        S.Slots.emplace_back(N, S.Path.size() > 1 ? S.Path.end()[-2].getNode() : nullptr);
        return true;
      default:
        if (const std::optional<std::string> Step = describe(E, S))
          S.log(*Step);
        else
          emit(E, S);
        return true;
    }
  }

  static bool isMasking(SDValue N, ISD::NodeType Opcode, int64_t Mask) {
    return N->Opcode == Opcode && N->Operands.at(1)->is(ISD::Constant, Mask);
  }

  /// The text of a step that is only logged.
  std::optional<std::string> describe(const Entry& E, const State& S) const {
    switch (E.Opcode) {
      case OPC_RecordMemRef:
        return "memory " + toString(S.Path.back());
      case OPC_CheckFoldableChainNode:
        return "fold " + toString(S.Path.back());
      case OPC_CaptureGlueInput:
        return "glue into " + toString(S.Path.back());
      case OPC_MarkGlueResults:
        return "glue from " + toString(S.slots(E.Lists[0]));
      case OPC_EmitMergeInputChains:
        return "chains " + toString(S.slots(E.Lists[0]));
      case OPC_EmitCopyToReg:
        return "copy " + toString(S.slot(E.Fields[0])) + " to " + getRegisterLabel(E.Fields[1]);
      default:
        return std::nullopt;
    }
  }

  void emit(const Entry& E, State& S) {
    switch (E.Opcode) {
      case OPC_EmitInteger:
        return S.push(makeImmediate(E.Fields[1], resolve(E.Fields[0])));
      case OPC_EmitRegister:
      case OPC_EmitRegister2:
        return S.push({DAG.getNode(getRegisterLabel(E.Fields[1]), {resolve(E.Fields[0])})});
      case OPC_EmitConvertToTarget: {
        const SDValue Constant = S.slot(E.Fields[0]);
        return S.push(makeImmediate(cast<ConstantSDNode>(Constant.Node)->Value, typeOf(Constant)));
      }
      case OPC_EmitNodeXForm:
        return S.push(RunSDNodeXForm(S.slot(E.Fields[1]), E.Fields[0]));
      case OPC_EmitNode: {
        SDNode* N = makeMachineNode(E, S);
        for (unsigned ResNo = 0; ResNo != N->Types.size() && N->Types[ResNo] != MVT::Other; ++ResNo)
          S.push({N, ResNo});
        return;
      }
      case OPC_MorphNodeTo:
        S.Log += makeMachineNode(E, S)->Text;
        return;
      case OPC_CompleteMatch:
        S.Log += toString(S.slots(E.Lists[0]));
        return;
      default:
        vorn_unreachable("unknown opcode");
    }
  }

  SDNode* makeMachineNode(const Entry& E, const State& S) {
    static constexpr std::pair<MachineNodeFlag, StringRef> FlagNames[] = {
        {OPFL_Chain, "+chain"},
        {OPFL_GlueInput, "+gluein"},
        {OPFL_GlueOutput, "+glueout"},
        {OPFL_MemRefs, "+memory"},
    };
    const uint64_t Flags = E.Fields[1];
    std::string Label(Instrs.getName(E.Fields[0]));
    for (const auto& [Flag, Name] : FlagNames)
      if (Flags & Flag)
        Label += Name;
    if (Flags >= OPFL_Variadic0)
      Label += "+variadic" + std::to_string(Flags / OPFL_Variadic0 - 1);

    SelectionDAG::TypeList Types;
    for (const uint64_t Type : E.Lists[0])
      Types.push_back(resolve(Type));
    return Emitted.getNode(Label, Types, S.slots(E.Lists[1]));
  }

  std::string getRegisterLabel(unsigned Reg) const {
    return "%" + std::string(Reg ? Registers.getName(Reg) : "none");
  }

  const MCInstrInfo& Instrs;
  const MCRegisterInfo& Registers;
  std::optional<MatcherTable> Table;
  SelectionDAG DAG;
  SelectionDAG Emitted; ///< Apart, as an instruction may have the name of an operation.
  SDNode* Root = nullptr;
  std::string Outcome;
};

} // namespace vorn
