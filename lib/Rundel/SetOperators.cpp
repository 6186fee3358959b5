// The standard operators of set expressions.

#include "SetOperators.h"

#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/SetTheory.h"
#include "vorn/Support/Format.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using RecSet = SetTheory::RecSet;
using RecVec = SetTheory::RecVec;

/// One use of an operator: its arguments, and the set that receives its result.
struct Application {
  SetTheory& ST;
  const DagInit* Expr;
  RecSet& Result;
  ArrayRef<SMLoc> Loc;

  void require(bool Condition, StringRef Problem) const {
    if (!Condition)
      reportBadSetExpression(Loc, Problem, Expr);
  }

  /// The union of `Count` arguments, starting with argument `First`.
  RecSet evaluateArgs(unsigned First, unsigned Count = 1) const {
    RecSet Set;
    ST.evaluate(Expr->getArgs().slice(First, Count), Set, Loc);
    return Set;
  }

  /// `What` names the argument in the message when it is no integer.
  int64_t getIntArg(unsigned Index, StringRef What) const {
    const auto* Int = dyn_cast<IntInit>(Expr->getArg(Index));
    require(Int, What.str() + " must be an integer");
    return Int->getValue();
  }

  /// The arguments of an operator of the form (op Set, N).
  std::pair<RecVec, int64_t> getSetAndInt() const {
    require(Expr->getNumArgs() == 2, "Operator requires (Op Set, Int) arguments");
    const RecSet Set = evaluateArgs(0);
    return {RecVec(Set.begin(), Set.end()), getIntArg(1, "Second argument")};
  }
};

/// (add A, B, ...): the union.
void applyAdd(const Application& App) { App.ST.evaluate(App.Expr->getArgs(), App.Result, App.Loc); }

/// Takes the records of the first argument that the others hold, or those that they do not.
void filterFirstArg(const Application& App, bool KeepShared) {
  const RecSet First = App.evaluateArgs(0);
  const RecSet Others = App.evaluateArgs(1, App.Expr->getNumArgs() - 1);
  for (Record* R : First)
    if ((Others.count(R) != 0) == KeepShared)
      App.Result.insert(R);
}

/// (sub A, B, ...): A without the others.
void applySub(const Application& App) {
  App.require(App.Expr->getNumArgs() >= 2, "Set difference needs at least two arguments");
  filterFirstArg(App, /*KeepShared=*/false);
}

/// (and A, B): the intersection.
void applyAnd(const Application& App) {
  App.require(App.Expr->getNumArgs() == 2, "Set intersection requires two arguments");
  filterFirstArg(App, /*KeepShared=*/true);
}

/// (shl S, N): all but the first N.
void applyShl(const Application& App) {
  const auto [Set, N] = App.getSetAndInt();
  App.require(N >= 0, "Positive shift required");
  App.Result.insert(Set.begin() + std::min<int64_t>(N, Set.size()), Set.end());
}

/// (trunc S, N): the first N.
void applyTrunc(const Application& App) {
  const auto [Set, N] = App.getSetAndInt();
  App.require(N >= 0, "Positive length required");
  App.Result.insert(Set.begin(), Set.begin() + std::min<int64_t>(N, Set.size()));
}

/// (rotl S, N) moves the first N to the end, and (rotr S, N) the last N to the front.
template <bool Right>
void applyRotate(const Application& App) {
  const auto [Set, N] = App.getSetAndInt();
  if (Set.empty())
    return;
  const int64_t Size = Set.size();
  // Negated as unsigned, since the most negative N has no opposite.
  const int64_t Left = Right ? static_cast<int64_t>(-static_cast<uint64_t>(N)) : N;
  const auto NewFirst = Set.begin() + (Left % Size + Size) % Size;
  App.Result.insert(NewFirst, Set.end());
  App.Result.insert(Set.begin(), NewFirst);
}

/// (decimate S, N): every N-th, starting with the first.
void applyDecimate(const Application& App) {
  const auto [Set, N] = App.getSetAndInt();
  App.require(N >= 1, "Positive stride required");
  for (uint64_t I = 0; I < Set.size(); I += N)
    App.Result.insert(Set[I]);
}

/// (interleave A, B, ...): the first of each, then the second of each, and so on.
void applyInterleave(const Application& App) {
  std::vector<RecSet> Sets;
  size_t MaxSize = 0;
  for (unsigned I = 0; I != App.Expr->getNumArgs(); ++I) {
    Sets.push_back(App.evaluateArgs(I));
    MaxSize = std::max<size_t>(MaxSize, Sets.back().size());
  }
  for (size_t Position = 0; Position != MaxSize; ++Position)
    for (const RecSet& Set : Sets)
      if (Position < Set.size())
        App.Result.insert(Set[Position]);
}

/// Skips the digits of a field width or a precision, and tells whether it is within reason.
bool skipWidth(StringRef& Format) {
  constexpr unsigned MaxWidth = 1 << 20;
  for (unsigned Width = 0; !Format.empty() && isDigit(Format[0]); Format = Format.drop_front()) {
    Width = Width * 10 + (Format[0] - '0');
    if (Width > MaxWidth)
      return false;
  }
  return true;
}

/// Skips what follows the "%" of a conversion, and tells whether that prints an unsigned int.
bool skipIntegerConversion(StringRef& Format) {
  Format = Format.substr(Format.find_first_not_of("-+ #0"));
  if (!skipWidth(Format))
    return false;
  if (Format.starts_with('.')) {
    Format = Format.drop_front();
    if (!skipWidth(Format))
      return false;
  }
  if (Format.empty() || !StringRef("diuoxX").contains(Format[0]))
    return false;
  Format = Format.drop_front();
  return true;
}

/// Whether printf may be given this format and one unsigned int.
bool isSafeFormat(StringRef Format) {
  unsigned NumConversions = 0;
  for (size_t At; (At = Format.find('%')) != StringRef::npos;) {
    Format = Format.drop_front(At + 1);
    if (Format.starts_with('%'))
      Format = Format.drop_front();
    else if (++NumConversions > 1 || !skipIntegerConversion(Format))
      return false;
  }
  return true;
}

int64_t getSequenceBound(const Application& App, unsigned Index, StringRef What) {
  const int64_t Bound = App.getIntArg(Index, What);
  if (Bound < 0 || Bound >= 1 << 30)
    PrintFatalError(App.Loc, Twine(What) + " out of range");
  return Bound;
}

/// (sequence "Format", From, To, Stride): the defs named by printing the numbers of a range, which
/// may run downwards. The stride is optional.
void applySequence(const Application& App) {
  const unsigned NumArgs = App.Expr->getNumArgs();
  App.require(NumArgs == 3 || NumArgs == 4, R"(Bad args to (sequence "Format", From, To))");
  const int64_t Stride = NumArgs == 4 ? static_cast<int32_t>(App.getIntArg(3, "Stride")) : 1;
  const auto* Format = dyn_cast<StringInit>(App.Expr->getArg(0));
  App.require(Format, "Format must be a string");
  const int64_t From = getSequenceBound(App, 1, "From");
  const int64_t To = getSequenceBound(App, 2, "To");
  App.require(isSafeFormat(Format->getValue()), "Format must take one integer");
  App.require(Stride != 0, "Stride must not be zero");

  const RecordKeeper& Records = getDefOrNull(App.Expr->getOperator())->getRecords();
  const int64_t Step = To < From ? -Stride : Stride;
  for (int64_t Number = From; Step > 0 ? Number <= To : Number >= To; Number += Step) {
    std::string Name;
    raw_string_ostream(Name) << format(Format->getValue().c_str(), static_cast<unsigned>(Number));
    const Record* Def = Records.getDef(Name);
    if (!Def)
      reportBadSetExpression(App.Loc, "No def named '" + Name + "'", App.Expr);
    App.ST.evaluate(Def->getDefInit(), App.Result, App.Loc);
  }
}

using ApplyFn = void (*)(const Application&);

class StandardOperator final : public SetTheory::Operator {
public:
  explicit StandardOperator(ApplyFn Apply) : Apply(Apply) {}

  void apply(SetTheory& ST, const DagInit* Expr, RecSet& Elts, ArrayRef<SMLoc> Loc) override {
    Apply({ST, Expr, Elts, Loc});
  }

private:
  const ApplyFn Apply;
};

} // namespace

void addStandardOperators(SetTheory& ST) {
  static constexpr std::pair<StringRef, ApplyFn> Operators[] = {
      {"add", applyAdd},           {"sub", applySub},           {"and", applyAnd},
      {"shl", applyShl},           {"trunc", applyTrunc},       {"rotl", applyRotate<false>},
      {"rotr", applyRotate<true>}, {"decimate", applyDecimate}, {"interleave", applyInterleave},
      {"sequence", applySequence},
  };
  for (const auto& [Name, Apply] : Operators)
    ST.addOperator(Name, std::make_unique<StandardOperator>(Apply));
}

} // namespace vorn
