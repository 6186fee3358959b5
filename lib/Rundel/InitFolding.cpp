// Computes the bang operators. Each function here answers null while its operands are not known.

#include "vorn/Rundel/Record/Operators.h"

#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/SmallString.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/NestingGuard.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/ErrorHandling.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Operands = ArrayRef<const Init*>;

// Points errors at the record being read if there is one, and otherwise at the place the context
// names. The result is only a view, so it must not outlive the context or the record.
ArrayRef<SMLoc> getLocations(const FoldContext& Context) {
  return Context.CurRec ? Context.CurRec->getLoc() : ArrayRef<SMLoc>(Context.Loc);
}

template <typename T>
bool areAll(Operands Values) {
  return std::ranges::all_of(Values, [](const Init* V) { return isa<T>(V); });
}

template <typename T>
std::vector<T> concatenate(ArrayRef<T> Front, ArrayRef<T> Back) {
  std::vector<T> Both = Front.vec();
  Both.insert(Both.end(), Back.begin(), Back.end());
  return Both;
}

const StringInit* joinStrings(Operands Strings) {
  // Names are joined by the ten thousand, and nearly all fit here without a heap block.
  SmallString<128> Text;
  for (const Init* String : Strings)
    Text += cast<StringInit>(String)->getValue();
  return StringInit::get(Text);
}

const RecordVal* findTemplateArg(const Record& Owner, const FoldContext& Context,
                                 const StringInit* Name, StringRef Separator) {
  // Leaves early so that no qualified name is built for an owner that has no arguments to match
  // it.
  if (Owner.getTemplateArgs().empty())
    return nullptr;
  // Arguments are stored under a name that includes their owner, so the plain name would not find
  // them. The separator has to be the one used for that kind of owner: callers pass \":\" for a
  // record and \"::\" for a multiclass.
  const Init* Qualified = QualifyName(Owner, Context.CurMultiClass, Name, Separator);
  return Owner.isTemplateArg(Qualified) ? Owner.getValue(Qualified) : nullptr;
}

/// The field or template argument that `Name` means where the operator stands.
const RecordVal* findVariable(const StringInit* Name, const FoldContext& Context) {
  // The order decides which meaning wins: a field of the record hides its template argument of the
  // same name, and both hide an argument of the multiclass.
  if (Context.CurRec) {
    if (const RecordVal* Field = Context.CurRec->getValue(Name))
      return Field;
    if (const RecordVal* Arg = findTemplateArg(*Context.CurRec, Context, Name, ":"))
      return Arg;
  }
  if (Context.CurMultiClass)
    return findTemplateArg(Context.CurMultiClass->OwnRecord, Context, Name, "::");
  return nullptr;
}

/// The class of a def is not checked here but when the def is stored in a field.
const Init* lookUpName(const StringInit* Name, const RecTy* Type, const FoldContext& Context) {
  if (const RecordVal* Variable = findVariable(Name, Context)) {
    // No conversion is tried here: a variable whose type is merely convertible to the requested
    // one ends the program.
    if (Variable->getType() != Type)
      PrintFatalError("type mismatch in cast");
    // Gives a reference rather than the field's present value, so that later resolution can still
    // fill it in.
    return VarInit::get(Variable->getNameInit(), Type);
  }
  // Defs come after variables, so a field with the same name as a def hides it.
  if (const Record* Def = Context.Records.getDef(Name))
    return Def->getDefInit();
  PrintFatalError(getLocations(Context), "Undefined reference:'" + Name->getValue() + "'\n");
}

// A string cast to anything but a string is taken as a name and never parsed: \"12\" cast to int
// looks for something called 12. Null leaves the cast in place until more is known.
const Init* foldCast(const Init* V, const RecTy* Type, const FoldContext& Context) {
  if (const auto* String = dyn_cast<StringInit>(V))
    return isa<StringRecTy>(Type) ? V : lookUpName(String, Type, Context);
  // These two print as plain text without quotes: 7 becomes \"7\", and a def becomes its name.
  if (isa<StringRecTy>(Type) && isa<IntInit, DefInit>(V))
    return StringInit::get(V->getAsString());
  // Null while some bit is unknown, so the cast waits for it.
  if (isa<IntRecTy>(Type) && isa<BitsInit>(V))
    return V->convertInitializerTo(Type);
  return nullptr;
}

const Init* foldUnary(const UnOpInit* Op, const Init* V, const FoldContext& Context) {
  const auto* List = dyn_cast<ListInit>(V);
  switch (Op->getOpcode()) {
    case UnOpInit::Cast:
      return foldCast(V, Op->getType(), Context);
    case UnOpInit::Head:
    case UnOpInit::Tail:
      if (!List)
        return nullptr;
      // Both operators need a first element, so an empty literal is an error at once instead of an
      // operator left unfolded.
      if (List->empty())
        PrintFatalError(getLocations(Context), "empty list argument in unary operator");
      if (Op->getOpcode() == UnOpInit::Head)
        return List->getElement(0);
      // The tail of a list of one is an empty list, which keeps the element type it could not show
      // by itself.
      return ListInit::get(List->getValues().slice(1), List->getElementType());
    case UnOpInit::Empty:
      if (const auto* String = dyn_cast<StringInit>(V))
        return IntInit::get(String->getValue().empty());
      return List ? IntInit::get(List->empty()) : nullptr;
  }
  vorn_unreachable("unknown unary operator");
}

/// Sums wrap around, and shifts count modulo 64.
int64_t computeInteger(BinOpInit::BinaryOp Opcode, int64_t LHS, int64_t RHS) {
  // The sum is formed on unsigned numbers because signed overflow is undefined: the largest
  // int64_t plus 1 becomes the smallest.
  const auto Bits = static_cast<uint64_t>(LHS);
  // A count of 65 shifts by 1, and a count of 64 leaves the number as it is.
  const unsigned Count = RHS & 63;
  switch (Opcode) {
    case BinOpInit::Add:
      return static_cast<int64_t>(Bits + static_cast<uint64_t>(RHS));
    case BinOpInit::And:
      return LHS & RHS;
    case BinOpInit::Shl:
      return static_cast<int64_t>(Bits << Count);
    case BinOpInit::Sra:
      return LHS >> Count;
    // Unlike the arithmetic shift, this one fills with zeros: -8 shifted by 1 gives -4 there, but
    // 2^63 - 4 here.
    case BinOpInit::Srl:
      return static_cast<int64_t>(Bits >> Count);
    case BinOpInit::Eq:
      return LHS == RHS;
    default:
      vorn_unreachable("not an operator on integers");
  }
}

// The result takes the element type of the front list; that of the back list is not looked at.
const Init* concatenateLists(const ListInit* Front, const ListInit* Back) {
  return ListInit::get(concatenate(Front->getValues(), Back->getValues()), Front->getElementType());
}

const Init* concatenateDags(const DagInit* Front, const DagInit* Back) {
  // Both dags must be built on the same def. An operator that is not yet a def is fatal as well,
  // rather than a reason to wait.
  if (!isa<DefInit>(Front->getOperator()) || Front->getOperator() != Back->getOperator())
    PrintFatalError("Concated Dag operators do not match!");
  // Arguments and their names are joined in the same order, so that each name stays at the index
  // of its argument. The names of the two dags themselves are dropped.
  return DagInit::get(Front->getOperator(), "", concatenate(Front->getArgs(), Back->getArgs()),
                      concatenate(Front->getArgNames(), Back->getArgNames()));
}

const Init* foldBinary(BinOpInit::BinaryOp Opcode, Operands Ops) {
  if (Opcode == BinOpInit::StrConcat)
    return areAll<StringInit>(Ops) ? joinStrings(Ops) : nullptr;
  if (Opcode == BinOpInit::ListConcat)
    return areAll<ListInit>(Ops) ? concatenateLists(cast<ListInit>(Ops[0]), cast<ListInit>(Ops[1]))
                                 : nullptr;
  if (Opcode == BinOpInit::Con)
    return areAll<DagInit>(Ops) ? concatenateDags(cast<DagInit>(Ops[0]), cast<DagInit>(Ops[1]))
                                : nullptr;
  // Comparing addresses is enough for strings, as equal texts share one object.
  if (Opcode == BinOpInit::Eq && areAll<StringInit>(Ops))
    return IntInit::get(Ops[0] == Ops[1]);

  // What is left works on numbers, and bits or a bits value will do for one: `!eq` of 6 and a bits
  // value with ones at positions 1 and 2 gives 1.
  const std::optional<int64_t> LHS = Ops[0]->getAsInteger();
  const std::optional<int64_t> RHS = Ops[1]->getAsInteger();
  return LHS && RHS ? IntInit::get(computeInteger(Opcode, *LHS, *RHS)) : nullptr;
}

/// A replacement is not searched again.
std::string replaceAll(StringRef Text, StringRef Pattern, StringRef Replacement) {
  std::string Result;
  // The pattern must not be empty: it would be found at position 0 each time without shortening
  // the text, and the loop would not end. Replacing \"a\" by \"aa\" in \"ab\" gives \"aab\", since
  // the search goes on behind the match.
  for (size_t At; (At = Text.find(Pattern)) != StringRef::npos;) {
    Result.append(Text.substr(0, At)).append(Replacement);
    Text = Text.drop_front(At + Pattern.size());
  }
  return Result.append(Text);
}

const Init* foldSubst(Operands Ops, const RecTy* Type, const FoldContext& Context) {
  if (areAll<StringInit>(Ops)) {
    const auto TextOf = [&](unsigned I) { return StringRef(cast<StringInit>(Ops[I])->getValue()); };
    if (TextOf(0).empty())
      PrintFatalError(getLocations(Context), "!subst pattern must not be empty");
    // The operands are pattern, replacement and text, in that order: \"a\", \"b\" and \"cat\" give
    // \"cbt\".
    return StringInit::get(replaceAll(TextOf(2), TextOf(0), TextOf(1)));
  }
  if (!areAll<DefInit>(Ops) && !areAll<VarInit>(Ops))
    return nullptr;

  // Defs and variables are replaced whole, never inside their names, and match by their printed
  // text: A, B, A gives B, while A, B, C gives C.
  const Init* Chosen = Ops[0]->getAsString() == Ops[2]->getAsString() ? Ops[1] : Ops[2];
  const auto* Var = dyn_cast<VarInit>(Chosen);
  // The variable is made anew with the type of the operator, which need not be the one it came
  // with.
  return Var ? VarInit::get(Var->getNameInit(), Type) : Chosen;
}

/// Applies the body of a `!foreach` to each item of a list or a dag. The variable is recognised by
/// its text, and an item for which the body does not fold stays as it is.
class ForeachMapper {
public:
  ForeachMapper(const Init* Variable, const OpInit* Body, const FoldContext& Context)
      : VariableText(Variable->getAsString()), Body(Body), Context(Context) {}

  /// Substitutes only the direct operands of the body.
  const Init* mapList(const ListInit* List) {
    std::vector<const Init*> Elements;
    // With the body `!add(x, 1)`, the list [1, 2] becomes [2, 3].
    for (const Init* Element : *List)
      Elements.push_back(apply(Body, Element, /*Nested=*/false));
    return ListInit::get(Elements, List->getElementType());
  }

  /// Maps the operator too, and descends both into nested dags and into nested operators.
  const Init* mapDag(const DagInit* Dag) {
    // Nested dags bring the recursion back here, and each level takes its own guard against
    // nesting too deep for the stack.
    const NestingGuard Guard(getLocations(Context));
    const Init* Operator = mapDagItem(Dag->getOperator());
    std::vector<const Init*> Args;
    for (const Init* Arg : Dag->getArgs())
      Args.push_back(mapDagItem(Arg));
    // The argument names carry over unchanged, since mapping keeps the number and order of the
    // arguments. The dag's own name does not.
    return DagInit::get(Operator, "", Args, Dag->getArgNames());
  }

private:
  const Init* mapDagItem(const Init* Item) {
    if (const auto* Dag = dyn_cast<DagInit>(Item))
      return mapDag(Dag);
    // A dag that is still symbolic has no items to map yet, and the body is meant for items, so it
    // is passed over.
    if (isa<DagRecTy>(getTypeOrNull(Item)))
      return Item;
    return apply(Body, Item, /*Nested=*/true);
  }

  // Nested operators are worked out from the inside: for item 3, `!add(!add(x, 1), 1)` in a dag
  // gives 4 and then 5. An inner operator that does not fold hands the item itself to the outer
  // one.
  const Init* apply(const OpInit* Op, const Init* Item, bool Nested) {
    const NestingGuard Guard(getLocations(Context));
    SmallVector<const Init*, 3> Ops;
    for (const Init* Operand : Op->getOperands()) {
      if (Nested && isa<OpInit>(Operand))
        Ops.push_back(apply(cast<OpInit>(Operand), Item, Nested));
      else
        Ops.push_back(isVariable(Operand) ? Item : Operand);
    }
    // Uses tryFold and not Fold, because null is what tells a body that did not fold from one that
    // did.
    const Init* Result = Op->tryFold(Ops, Context);
    return Result ? Result : Item;
  }

  bool isVariable(const Init* Operand) {
    // An empty optional means not asked yet. The reference into the map stays valid because
    // nothing is added to the map before it is filled.
    std::optional<bool>& Answer = Answers[Operand];
    if (!Answer)
      Answer = Operand->getAsString() == VariableText;
    return *Answer;
  }

  const std::string VariableText;
  const OpInit* Body;
  // Held by reference, so a mapper must not outlive the call that created it.
  const FoldContext& Context;
  /// Those of `isVariable`, which would otherwise spell each operand again for every item.
  DenseMap<const Init*, std::optional<bool>> Answers;
};

[[noreturn]] void reportBadForeach(const FoldContext& Context, const Twine& Message) {
  if (Context.CurRec)
    PrintFatalError(Context.CurRec, Message);
  PrintFatalError(Message);
}

const Init* foldForeach(const Init* Variable, const Init* Collection, const Init* Body,
                        const RecTy* Type, const FoldContext& Context) {
  // Both checks come before the collection is looked at, so a wrong body is reported even while
  // the collection is still unknown.
  if (!isa<OpInit>(Body))
    reportBadForeach(Context, "!foreach requires an operator\n");
  if (!isa<TypedInit>(Variable))
    reportBadForeach(Context, "!foreach requires typed variable\n");

  // The literal and the result type must agree in kind; a list where a dag is expected folds to
  // nothing.
  if (isa<ListInit>(Collection) && isa<ListRecTy>(Type))
    return ForeachMapper(Variable, cast<OpInit>(Body), Context).mapList(cast<ListInit>(Collection));
  if (isa<DagInit>(Collection) && isa<DagRecTy>(Type))
    return ForeachMapper(Variable, cast<OpInit>(Body), Context).mapDag(cast<DagInit>(Collection));
  return nullptr;
}

const Init* foldTernary(const TernOpInit* Op, Operands Ops, const FoldContext& Context) {
  switch (Op->getOpcode()) {
    case TernOpInit::Subst:
      return foldSubst(Ops, Op->getType(), Context);
    case TernOpInit::Foreach:
      return foldForeach(Ops[0], Ops[1], Ops[2], Op->getType(), Context);
    case TernOpInit::If:
      // Any number other than 0 selects the first branch. The branch is returned as it stands, and
      // the other is not examined.
      if (const std::optional<int64_t> Condition = Ops[0]->getAsInteger())
        return *Condition != 0 ? Ops[1] : Ops[2];
      return nullptr;
  }
  vorn_unreachable("unknown ternary operator");
}

} // namespace

// The operands are passed in rather than taken from the operator, so a caller can try replacements
// without first creating a new operator. The opcode and the type still come from this one, and
// null means that it does not fold.
const Init* OpInit::tryFold(ArrayRef<const Init*> NewOperands, const FoldContext& Context) const {
  assert(NewOperands.size() == getNumOperands() && "wrong number of operands");
  if (const auto* UnOp = dyn_cast<UnOpInit>(this))
    return foldUnary(UnOp, NewOperands[0], Context);
  if (const auto* BinOp = dyn_cast<BinOpInit>(this))
    return foldBinary(BinOp->getOpcode(), NewOperands);
  return foldTernary(cast<TernOpInit>(this), NewOperands, Context);
}

const Init* OpInit::Fold(const FoldContext& Context) const {
  const Init* Result = tryFold(getOperands(), Context);
  return Result ? Result : this;
}

// Needs at least one piece, since the start of the tail is counted back from the last. The result
// nests to the right.
const Init* concatenateStrings(ArrayRef<const Init*> Pieces) {
  // Joining the known tail in one go keeps its many suffixes out of the pool.
  size_t TailStart = Pieces.size() - 1;
  // Each step looks at the pair across the border. For \"a\", x, \"b\", \"c\" it stops with the
  // tail at \"b\", and the result is `!strconcat(\"a\", !strconcat(x, \"bc\"))`.
  while (TailStart != 0 && areAll<StringInit>(Pieces.slice(TailStart - 1, 2)))
    --TailStart;
  const Operands Tail = Pieces.slice(TailStart);

  // A tail of one may be a symbolic value, which joinStrings could not take.
  const Init* Result = Tail.size() == 1 ? Tail.front() : joinStrings(Tail);
  for (size_t I = TailStart; I-- != 0;)
    Result = BinOpInit::get(BinOpInit::StrConcat, Pieces[I], Result, &StringRecTy::Shared);
  return Result;
}

} // namespace vorn
