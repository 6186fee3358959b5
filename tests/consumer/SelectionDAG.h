// The graph from which instructions are selected. Every node carries its own text, so that tests
// can state graphs and what becomes of them as strings:
//
//     a  b:i64          opaque values; a type other than i32 follows a colon
//     -5                a constant; #-5 once it has become a machine operand
//     EQ  i8            a condition and a type, as operands
//     ADD(a, 5)         an operation; DIVREM:i32:i32(a, b) has two results
//     LOAD.s8(chain, p) a memory access of 8 bits that extends the sign

#pragma once

#include "ValueTypes.h"

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// clang-format off
#define VORN_OPERATIONS(X)                                                                         \
  X(FloatConstant) X(Block) X(ADD) X(SUB) X(MUL) X(AND) X(OR) X(XOR) X(SMULHIGH) X(UMULHIGH)       \
  X(SDIV) X(UDIV) X(SREM) X(UREM) X(DIVREM) X(SHL) X(SSHR) X(USHR) X(FADD) X(FNEG) X(SEXT)         \
  X(TRUNC) X(BITCAST) X(SEXT_FROM) X(COMPARE) X(SELECT) X(PACK) X(CLOCK) X(TEST) X(JUMP) X(BRANCH) \
  X(CALL) X(LOAD) X(STORE) X(PURE_INTRINSIC)
#define VORN_CONDITIONS(X) X(EQ) X(NE) X(SignedLT) X(SignedGE) X(UnsignedLT) X(UnsignedGE)
// clang-format on

namespace ISD {
#define VORN_ENUMERATOR(Name) Name,
/// The numbers lie on both sides of 256, so that both bytes of an opcode matter.
enum NodeType { Opaque = 240, Constant, Condition, Type, VORN_OPERATIONS(VORN_ENUMERATOR) };
enum CondCode { VORN_CONDITIONS(VORN_ENUMERATOR) };
#undef VORN_ENUMERATOR
} // namespace ISD

struct SDNode;

/// One result of a node.
struct SDValue {
  SDNode* getNode() const { return Node; }
  SDNode* operator->() const { return Node; }
  bool operator==(const SDValue&) const = default;

  SDNode* Node = nullptr;
  unsigned ResNo = 0;
};

struct SDNode {
  virtual ~SDNode() = default;

  bool is(unsigned Kind, int64_t WithValue) const { return Opcode == Kind && Value == WithValue; }

  unsigned Opcode = ISD::Opaque;
  std::vector<MVT::SimpleValueType> Types;
  std::vector<SDValue> Operands;
  int64_t Value = 0; ///< The constant, the condition, the type or the width of the access.
  std::string Text;
};

struct ConstantSDNode : SDNode {
  int64_t getSExtValue() const { return Value; }
};

struct MemoryNode : SDNode {
  unsigned getWidth() const { return Value; }
  bool extendsSign() const { return ExtendsSign; }

  bool ExtendsSign = false;
};

/// Throws for a node of another class, as when a predicate runs before the test of the opcode.
template <typename Class>
Class* cast(SDNode* N) {
  return &dynamic_cast<Class&>(*N);
}

inline std::string toString(SDValue V) {
  return V.ResNo ? V->Text + "." + std::to_string(V.ResNo) : V->Text;
}

inline std::string toString(const std::vector<SDValue>& Values) {
  std::string Text;
  for (const SDValue V : Values)
    Text += (Text.empty() ? "" : ", ") + toString(V);
  return Text;
}

/// Owns nodes. Equal texts stand for one and the same node.
class SelectionDAG {
public:
  using TypeList = std::vector<MVT::SimpleValueType>;

  SDValue parse(StringRef Text) { return parseNode(Text); }

  template <typename Class = SDNode>
  Class* getNode(StringRef Label, const TypeList& Types,
                 const std::vector<SDValue>& Operands = {}) {
    std::string Text(Label);
    if (Types != TypeList{MVT::i32})
      for (const MVT::SimpleValueType VT : Types)
        Text += ":" + std::string(TypeNames[VT]);
    if (!Operands.empty())
      Text += "(" + toString(Operands) + ")";

    std::unique_ptr<SDNode>& N = Nodes[Text];
    if (!N) {
      N = std::make_unique<Class>();
      N->Types = Types;
      N->Operands = Operands;
      N->Text = Text;
    }
    return cast<Class>(N.get());
  }

  SDValue getTargetConstant(int64_t Value, MVT VT) {
    return withValue(getNode<ConstantSDNode>("#" + std::to_string(Value), {VT.SimpleTy}),
                     ISD::Opaque, Value);
  }

private:
#define VORN_NAME(Name) #Name,
  static constexpr StringRef OperationNames[] = {VORN_OPERATIONS(VORN_NAME)};
  static constexpr StringRef ConditionNames[] = {VORN_CONDITIONS(VORN_NAME)};
#undef VORN_NAME
  static constexpr StringRef TypeNames[] = {"Other", "i1",   "i8",  "i16", "i32",
                                            "i64",   "i128", "f16", "f32", "f64"};

  static std::optional<unsigned> find(ArrayRef<StringRef> Names, StringRef Name) {
    const auto Found = std::ranges::find(Names, Name);
    return Found == Names.end() ? std::nullopt : std::optional(Found - Names.begin());
  }

  static SDValue withValue(SDNode* N, unsigned Opcode, int64_t Value = 0) {
    N->Opcode = Opcode;
    N->Value = Value;
    return {N};
  }

  static bool consume(StringRef& Text, StringRef Prefix) {
    return Text.starts_with(Prefix) && (Text.remove_prefix(Prefix.size()), true);
  }

  static StringRef takeWord(StringRef& Text) {
    const StringRef Word = Text.substr(0, Text.find_first_of(":(,)"));
    Text.remove_prefix(Word.size());
    return Word;
  }

  SDValue parseNode(StringRef& Text) {
    const StringRef Label = takeWord(Text);
    TypeList Types;
    while (consume(Text, ":"))
      Types.push_back(MVT::SimpleValueType(find(TypeNames, takeWord(Text)).value()));
    if (Types.empty())
      Types = {MVT::i32};

    std::vector<SDValue> Operands;
    if (consume(Text, "("))
      do
        Operands.push_back(parseNode(Text));
      while (consume(Text, ", ") || !consume(Text, ")"));
    return Operands.empty() ? makeLeaf(Label, Types) : makeOperation(Label, Types, Operands);
  }

  SDValue makeLeaf(StringRef Label, const TypeList& Types) {
    if (Label[0] == '-' || std::isdigit(Label[0]))
      return withValue(getNode<ConstantSDNode>(Label, Types), ISD::Constant,
                       std::stoll(std::string(Label)));

    const std::optional<unsigned> Condition = find(ConditionNames, Label);
    const std::optional<unsigned> Type = find(TypeNames, Label);
    if (!Condition && !Type)
      return std::isupper(Label[0]) ? makeOperation(Label, Types, {})
                                    : SDValue{getNode(Label, Types)};
    SDNode* Marker = getNode(Label, {});
    Marker->Types = {MVT::Other};
    return withValue(Marker, Type ? ISD::Type : ISD::Condition, Type ? *Type : *Condition);
  }

  SDValue makeOperation(StringRef Label, const TypeList& Types,
                        const std::vector<SDValue>& Operands) {
    StringRef Access = Label;
    const StringRef Name = Label.substr(0, Label.find('.'));
    const unsigned Opcode = ISD::FloatConstant + find(OperationNames, Name).value();
    if (!consume(Access, std::string(Name) + "."))
      return withValue(getNode(Label, Types, Operands), Opcode);

    MemoryNode* N = getNode<MemoryNode>(Label, Types, Operands);
    N->ExtendsSign = consume(Access, "s");
    return withValue(N, Opcode, std::stoi(std::string(Access)));
  }

  std::map<std::string, std::unique_ptr<SDNode>> Nodes;
};

} // namespace vorn
