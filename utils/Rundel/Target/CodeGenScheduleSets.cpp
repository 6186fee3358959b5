// The operators "instrs" and "instregex". A target has thousands of patterns and of names, so each
// pattern is run only on the names that begin as a match must.

#include "Target/CodeGenScheduleSets.h"

#include "Target/CodeGenTarget.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/SetTheory.h"
#include "vorn/Support/Casting.h"
#include "vorn/Support/Regex.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

/// (instrs A, B, ...): the union of the arguments.
class InstrsOp final : public SetTheory::Operator {
public:
  void apply(SetTheory& ST, const DagInit* Expr, SetTheory::RecSet& Elts,
             ArrayRef<SMLoc> Loc) override {
    ST.evaluate(Expr->getArgs(), Elts, Loc);
  }
};

/// (instregex "A", "B", ...): the instructions that match a pattern, in enumeration order.
class InstRegexOp final : public SetTheory::Operator {
public:
  explicit InstRegexOp(const CodeGenTarget& Target) : Target(Target) {}

  void apply(SetTheory&, const DagInit* Expr, SetTheory::RecSet& Elts,
             ArrayRef<SMLoc> Loc) override {
    if (InstrsByName.empty())
      sortInstructions();

    std::vector<unsigned> Opcodes;
    for (const Init* Arg : Expr->getArgs()) {
      const auto* Pattern = dyn_cast<StringInit>(Arg);
      if (!Pattern)
        PrintFatalError(Loc, "instregex requires pattern string: " + Expr->getAsString());
      findMatches(Pattern->getValue(), Loc, Opcodes);
    }
    std::ranges::sort(Opcodes);
    // A set holds writable records, and the record's own value is the way to one.
    for (const unsigned Opcode : Opcodes)
      Elts.insert(Target.getInstrsByEnum()[Opcode]->TheDef->getDefInit()->getDef());
  }

private:
  struct NamedInstr {
    std::string_view Name;
    unsigned Opcode;
  };

  void sortInstructions() {
    for (const CodeGenInstruction* Inst : Target.getInstrsByEnum())
      InstrsByName.push_back({Inst->TheDef->getName(), static_cast<unsigned>(InstrsByName.size())});
    std::ranges::stable_sort(InstrsByName, {}, &NamedInstr::Name);
  }

  void findMatches(StringRef Pattern, ArrayRef<SMLoc> Loc, std::vector<unsigned>& Opcodes) const {
    const std::string Anchored =
        Pattern.starts_with('^') ? Pattern.str() : "^(" + Pattern.str() + ")";
    Regex Matcher(Anchored);
    std::vector<std::string> Prefixes = Matcher.getPrefixes();
    std::ranges::sort(Prefixes);
    for (const std::string_view Prefix : Prefixes) {
      for (auto Inst = std::ranges::lower_bound(InstrsByName, Prefix, {}, &NamedInstr::Name);
           Inst != InstrsByName.end() && Inst->Name.starts_with(Prefix); ++Inst) {
        if (Matcher.match(Inst->Name))
          Opcodes.push_back(Inst->Opcode);
        else if (Matcher.gaveUp())
          PrintFatalError(Loc, "instregex pattern \"" + Pattern +
                                   "\" is too costly to match against " + Inst->Name);
      }
    }
  }

  const CodeGenTarget& Target;
  std::vector<NamedInstr> InstrsByName;
};

} // namespace

void addInstructionSets(SetTheory& Sets, const CodeGenTarget& Target) {
  Sets.addFieldExpander("InstRW", "Instrs");
  Sets.addOperator("instrs", std::make_unique<InstrsOp>());
  Sets.addOperator("instregex", std::make_unique<InstRegexOp>(Target));
}

} // namespace vorn
