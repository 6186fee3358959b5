// Synthesizes the records of tuple registers from the records of their parts.

#include "Target/CodeGenRegistersTuples.h"

#include "Target/CodeGenRegisters.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"

#include <algorithm>

namespace vorn {
namespace {

/// The sets from which a tuple definition draws its parts, one for each of its indices.
std::vector<SetTheory::RecSet> evaluatePartLists(SetTheory& ST, const Record* Def) {
  const size_t Dim = Def->getValueAsListOfDefs("SubRegIndices").size();
  const ListInit* SubRegs = Def->getValueAsListInit("SubRegs");
  if (SubRegs->size() != Dim)
    PrintFatalError(Def, "SubRegIndices and SubRegs size mismatch");
  if (Dim < 2)
    PrintFatalError(Def, "Tuples must have at least 2 sub-registers");

  std::vector<SetTheory::RecSet> Lists(Dim);
  for (size_t I = 0; I != Dim; ++I)
    ST.evaluate(SubRegs->getElement(I), Lists[I], Def->getLoc());
  return Lists;
}

/// Builds the record of one register of a tuple definition.
class TupleBuilder {
public:
  TupleBuilder(const Record* Def, ArrayRef<Record*> Parts)
      : Def(Def), RegisterClass(Def->getRecords().getClass("Register")), Parts(Parts) {
    // The costs are read first, so that a part without one is reported for lacking that field.
    for (const Record* Part : Parts)
      CostPerUse = std::max<unsigned>(CostPerUse, Part->getValueAsInt("CostPerUse"));
    for (const Record* Part : Parts)
      if (!Part->isSubClassOf(RegisterClass))
        reportNotARegister(Part);
  }

  std::unique_ptr<Record> build() const {
    auto Tuple = std::make_unique<Record>(join(Parts, "_", &Record::getName), Def->getLoc(),
                                          Def->getRecords());
    for (const auto& [Class, Range] : Parts.front()->getSuperClasses())
      Tuple->addSuperClass(Class, Range);
    for (const RecordVal& Field : Parts.front()->getValues())
      if (Field.getName() != "NAME")
        addField(*Tuple, Field);
    return Tuple;
  }

private:
  /// Gives the tuple its own version of a field of the first part.
  void addField(Record& Tuple, RecordVal Field) const {
    const StringRef Name = Field.getName();
    if (Name == "SubRegIndices" || Name == "CompositeIndices") {
      const RecordVal* Declared = Def->getValue(Name);
      if (!Declared)
        PrintFatalError(Def, "Register tuple '" + Def->getName() + "' lacks the field '" + Name +
                                 "', which its first part has");
      Tuple.addValue(*Declared);
    } else if (Name == "DwarfNumbers" || Name == "DwarfAlias" || Name == "Aliases") {
      // What a part says here is not true of the whole.
      if (const RecordVal* Default = RegisterClass->getValue(Name))
        Tuple.addValue(*Default);
    } else {
      if (const Init* Value = getOwnValue(Name); Value && Field.setValue(Value))
        PrintFatalError(
            Def, "Register tuple '" + Def->getName() + "' cannot set the field '" + Name + "'");
      Tuple.addValue(Field);
    }
  }

  /// Null for a field that the tuple copies from its first part.
  const Init* getOwnValue(StringRef Field) const {
    if (Field == "AsmName")
      return StringInit::get("");
    if (Field == "CostPerUse")
      return IntInit::get(CostPerUse);
    if (Field == "CoveredBySubRegs")
      return BitInit::get(true);
    if (Field != "SubRegs")
      return nullptr;

    std::vector<const Init*> Elements;
    for (const Record* Part : Parts)
      Elements.push_back(Part->getDefInit());
    return ListInit::get(Elements, RecordRecTy::get(RegisterClass));
  }

  const Record* Def;
  const Record* RegisterClass;
  ArrayRef<Record*> Parts;
  unsigned CostPerUse = 0;
};

} // namespace

void TupleExpander::expand(SetTheory& ST, const Record* Def, SetTheory::RecSet& Elts) {
  const std::vector<SetTheory::RecSet> Lists = evaluatePartLists(ST, Def);
  const size_t Length = std::ranges::min_element(Lists, {}, &SetTheory::RecSet::size)->size();

  for (size_t Position = 0; Position != Length; ++Position) {
    std::vector<Record*> Parts;
    for (const SetTheory::RecSet& List : Lists)
      Parts.push_back(List[Position]);
    Elts.insert(Owner.emplace_back(TupleBuilder(Def, Parts).build()).get());
  }
}

} // namespace vorn
