// Builds, resolves and prints records.

#include "vorn/Rundel/Record/Record.h"

#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/SmallPtrSet.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record/Operators.h"
#include "vorn/Rundel/Record/References.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <ranges>
#include <span>

namespace vorn {
namespace {

const StringInit* getNameFieldName() {
  static const StringInit* const Name = StringInit::get("NAME");
  return Name;
}

/// The field that every record starts with. Kept, it spares each new record a lookup of its
/// declaration: 1.5 M instructions of parsing the large benchmark target.
const RecordVal& getNameField() {
  static const RecordVal Field(getNameFieldName(), &StringRecTy::Shared, /*FieldPrefix=*/false);
  return Field;
}

[[noreturn]] void reportInvalidValue(const Record& R, const RecordVal& Field, const RecordVal* RV) {
  std::string Against;
  if (RV)
    Against = " against '" + RV->getName() + "' of (" + RV->getValue()->getAsUnquotedString() + ")";
  PrintFatalError(R.getLoc(), "Invalid value is found when setting '" + Field.getName() +
                                  "' after resolving references" + Against + "\n");
}

void appendHeading(const Record& R, std::string& Text) {
  Text += R.getName();
  if (!R.getTemplateArgs().empty()) {
    Text += '<';
    ListSeparator Comma;
    for (const Init* Arg : R.getTemplateArgs()) {
      Text += Comma.next();
      R.getValue(Arg)->appendTo(Text);
    }
    Text += '>';
  }
  Text += R.getSuperClasses().empty() ? " {" : " {\t//";
  for (const Record* Super : std::views::keys(R.getSuperClasses()))
    Text.append(" ").append(Super->getName());
  Text += '\n';
}

void appendFields(const Record& R, bool FieldPrefix, std::string& Text) {
  for (const RecordVal& Field : R.getValues()) {
    if (Field.hasFieldPrefix() != FieldPrefix || R.isTemplateArg(Field.getNameInit()))
      continue;
    Text += "  ";
    Field.appendTo(Text);
    Text += ";\n";
  }
}

/// Whether resolving `V` reads nothing of the record but the fields it replaces: no `!cast` looks a
/// name up, and no field access reads a def. Values are shared by all instances of a prototype,
/// so each is looked at once.
bool readsOnlyReplacedFields(const Init* V) {
  static DenseMap<const Init*, bool> Known;
  if (const auto Found = Known.find(V); Found != Known.end())
    return Found->second;

  SmallVector<const Init*, 16> Pending = {V};
  SmallPtrSet<const Init*, 16> Seen;
  bool Reads = false;
  while (!Pending.empty() && !Reads) {
    const Init* Part = Pending.pop_back_val();
    if (Part->isConstant() || !Seen.insert(Part).second)
      continue;
    if (const auto* Op = dyn_cast<OpInit>(Part)) {
      const auto* Unary = dyn_cast<UnOpInit>(Op);
      Reads = Unary && Unary->getOpcode() == UnOpInit::Cast;
      Pending.append(Op->getOperands().begin(), Op->getOperands().end());
    } else if (isa<FieldInit>(Part)) {
      Reads = true;
    } else if (const auto* Bits = dyn_cast<BitsInit>(Part)) {
      Pending.append(Bits->getBits().begin(), Bits->getBits().end());
    } else if (const auto* List = dyn_cast<ListInit>(Part)) {
      Pending.append(List->getValues().begin(), List->getValues().end());
    } else if (const auto* Dag = dyn_cast<DagInit>(Part)) {
      Pending.append(Dag->getArgs().begin(), Dag->getArgs().end());
      Pending.push_back(Dag->getOperator());
    } else if (const auto* Element = dyn_cast<VarListElementInit>(Part)) {
      Pending.push_back(Element->getVariable());
    } else if (isa<VarBitInit>(Part)) {
      Pending.push_back(Part->getBitVar());
    }
  }
  Known[V] = !Reads;
  return !Reads;
}

} // namespace

unsigned Record::LastID = 0;
bool Record::BindsInOneGo = true;

Record::Record(const Init* Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous)
    : Locs(Pool::copy(Locs)),
      Records(Records),
      Anonymous(Anonymous) {
  setName(Name);
  addValue(getNameField());
}

Record::Record(StringRef Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous)
    : Record(StringInit::get(Name), Locs, Records, Anonymous) {}

Record::Record(const Record& Other)
    : Name(Other.Name),
      NameText(Other.NameText),
      Values(Other.Values),
      SuperClasses(Other.SuperClasses),
      TemplateArgs(Other.TemplateArgs
                       ? std::make_unique<std::vector<const Init*>>(*Other.TemplateArgs)
                       : nullptr),
      Locs(Other.Locs),
      Records(Other.Records),
      Anonymous(Other.Anonymous),
      EarlyResolution(Other.EarlyResolution) {}

void Record::setName(const Init* NewName) {
  if (!isa<StringRecTy>(getTypeOrNull(NewName)))
    PrintFatalError(getLoc(), "Record name is not a string!");
  Name = NewName;
  NameText = dyn_cast<StringInit>(NewName);
}

void Record::setName(StringRef NewName) { setName(StringInit::get(NewName)); }

const DefInit* Record::makeDefInit() const {
  // The type holds the record as one that may still change, as the parser fills it in.
  TheInit = Pool::create<DefInit>(Pool::create<RecordRecTy>(const_cast<Record*>(this)));
  return TheInit;
}

const StringInit* Record::spellName() const {
  NameText = StringInit::get(Name->getAsString());
  return NameText;
}

bool Record::isTemplateArg(const Init* ArgName) const {
  const ArrayRef<const Init*> Args = getTemplateArgs();
  return std::ranges::find(Args, ArgName) != Args.end();
}

bool Record::isTemplateArg(StringRef ArgName) const {
  return isTemplateArg(StringInit::find(ArgName));
}

void Record::addTemplateArg(const Init* ArgName) {
  assert(!isTemplateArg(ArgName) && "Template arg already defined!");
  if (!TemplateArgs)
    TemplateArgs = std::make_unique<std::vector<const Init*>>();
  TemplateArgs->push_back(ArgName);
}

void Record::copyValuesFrom(const Record& Base) {
  assert(!hasFieldsBesideName() && "the record has fields of its own");
  Values = Base.Values;
}

void Record::removeValue(StringRef FieldName) { removeValue(StringInit::find(FieldName)); }

bool Record::isSubClassOf(const Record* Class) const {
  return std::ranges::find(SuperClasses, Class, &SuperClass::first) != SuperClasses.end();
}

bool Record::isSubClassOf(StringRef ClassName) const {
  // Comparing texts is cheaper than looking the name up: nearly all differ in length already.
  return std::ranges::any_of(std::views::keys(SuperClasses),
                             [&](const Record* Super) { return ClassName == Super->getName(); });
}

void Record::resolveReferencesTo(const RecordVal* RV) {
  const FieldMask Replaced = getReplacedFields(RV);
  for (RecordVal& Field : Values.getFields()) {
    const Init* Value = Field.getValue();
    if (!Value->dependsOn(Replaced) || &Field == RV)
      continue;
    const Init* Resolved = Value->resolveReferences(*this, RV, Field.getName());
    if (Resolved != Value && Field.setValue(Resolved))
      reportInvalidValue(*this, Field, RV);
  }
  if (Name->dependsOn(Replaced))
    setName(Name->resolveReferences(*this, RV, getNameFieldName()->getValue()));
}

bool Record::bindConstants(ArrayRef<const Init*> Names, ArrayRef<const Init*> Arguments,
                           bool RemoveBound) {
  // Binding one name after the other resolves a value that mentions several as often. A value
  // without operators and field accesses cannot fail or read anything else, so it is resolved once
  // against all names, on a copy; the others go name by name as before. That ends the same, in
  // every value and every message, when each bound value is constant and no operator looks beyond
  // the fields it is given. Otherwise this changes nothing and says so.
  if (Names.size() < 2 || !BindsInOneGo)
    return false;
  SmallVector<RecordVal, 8> Bound;
  FieldMask Mask = NoFields;
  for (size_t Index = 0; Index != Names.size(); ++Index) {
    const RecordVal* Field = getValue(Names[Index]);
    if (!Field || !Arguments[Index]->isConstant())
      return false;
    Bound.push_back(*Field);
    if (Bound.back().setValue(Arguments[Index]) || !Bound.back().getValue()->isConstant())
      return false;
    Mask |= getReplacedFields(Field);
  }

  std::span<RecordVal> Fields = Values.getFields();
  SmallVector<std::pair<size_t, const Init*>, 16> Plain;
  SmallVector<size_t, 8> Computed;
  for (size_t Index = 0; Index != Fields.size(); ++Index) {
    const RecordVal& Field = Fields[Index];
    const Init* Value = Field.getValue();
    if (!Value->dependsOn(Mask))
      continue;
    if (Value->getDependencies() == AllFields) {
      if (!readsOnlyReplacedFields(Value))
        return false;
      Computed.push_back(Index);
      continue;
    }
    // A bound field is resolved only against the names before its own, and then overwritten; but
    // a result that does not fit its type would have stopped the program.
    const size_t Position = std::ranges::find(Names, Field.getNameInit()) - Names.begin();
    const Init* Resolved = Value->resolveReferencesTo(
        *this, ArrayRef<RecordVal>(Bound).slice(0, Position), Field.getName());
    const Init* Converted = Resolved->convertInitializerTo(Field.getType());
    if (!Converted)
      return false;
    if (Position == Names.size() && Resolved != Value)
      Plain.emplace_back(Index, Converted);
  }
  if (Name->dependsOn(Mask) && !readsOnlyReplacedFields(Name))
    return false;

  for (size_t Index = 0; Index != Names.size(); ++Index) {
    RecordVal& Argument = *getValue(Names[Index]);
    Argument.setValueUnconverted(Bound[Index].getValue());
    const FieldMask Replaced = getReplacedFields(&Argument);
    for (const size_t Position : Computed) {
      RecordVal& Field = Fields[Position];
      const Init* Value = Field.getValue();
      if (&Field == &Argument || !Value->dependsOn(Replaced))
        continue;
      const Init* Resolved = Value->resolveReferences(*this, &Argument, Field.getName());
      if (Resolved != Value && Field.setValue(Resolved))
        reportInvalidValue(*this, Field, &Argument);
    }
    if (Name->dependsOn(Replaced))
      setName(Name->resolveReferences(*this, &Argument, getNameFieldName()->getValue()));
  }
  for (const auto& [Position, Converted] : Plain)
    Fields[Position].setValueUnconverted(Converted);
  if (RemoveBound)
    for (const Init* Argument : Names)
      removeValue(Argument);
  return true;
}

void Record::dump() const { errs() << *this; }

raw_ostream& operator<<(raw_ostream& OS, const Record& R) {
  std::string Text;
  appendHeading(R, Text);
  appendFields(R, /*FieldPrefix=*/true, Text);
  appendFields(R, /*FieldPrefix=*/false, Text);
  return OS << Text << "}\n";
}

} // namespace vorn
