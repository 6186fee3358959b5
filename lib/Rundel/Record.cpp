// Builds, resolves and prints records.

#include "vorn/Rundel/Record/Record.h"

#include "Pool.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <ranges>

namespace vorn {
namespace {

const DefInit* createDefInit(Record* R) {
  return Pool::create<DefInit>(Pool::create<RecordRecTy>(R));
}

const StringInit* getNameFieldName() {
  static const StringInit* const Name = StringInit::get("NAME");
  return Name;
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

} // namespace

unsigned Record::LastID = 0;

Record::Record(const Init* Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous)
    : Locs(Locs.begin(), Locs.end()),
      Records(Records),
      TheInit(createDefInit(this)),
      Anonymous(Anonymous) {
  setName(Name);
  addValue(RecordVal(getNameFieldName(), &StringRecTy::Shared, /*FieldPrefix=*/false));
}

Record::Record(StringRef Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous)
    : Record(StringInit::get(Name), Locs, Records, Anonymous) {}

Record::Record(const Record& Other)
    : Name(Other.Name),
      NameText(Other.NameText),
      Values(Other.Values),
      SuperClasses(Other.SuperClasses),
      TemplateArgs(Other.TemplateArgs),
      Locs(Other.Locs),
      Records(Other.Records),
      TheInit(createDefInit(this)),
      Anonymous(Other.Anonymous),
      EarlyResolution(Other.EarlyResolution) {}

void Record::setName(const Init* NewName) {
  if (!isa<StringRecTy>(getTypeOrNull(NewName)))
    PrintFatalError(getLoc(), "Record name is not a string!");
  Name = NewName;
  NameText = dyn_cast<StringInit>(NewName);
}

void Record::setName(StringRef NewName) { setName(StringInit::get(NewName)); }

const StringInit* Record::spellName() const {
  NameText = StringInit::get(Name->getAsString());
  return NameText;
}

bool Record::isTemplateArg(const Init* ArgName) const {
  return std::ranges::find(TemplateArgs, ArgName) != TemplateArgs.end();
}

bool Record::isTemplateArg(StringRef ArgName) const {
  return isTemplateArg(StringInit::find(ArgName));
}

void Record::addTemplateArg(const Init* ArgName) {
  assert(!isTemplateArg(ArgName) && "Template arg already defined!");
  TemplateArgs.push_back(ArgName);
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

void Record::dump() const { errs() << *this; }

raw_ostream& operator<<(raw_ostream& OS, const Record& R) {
  std::string Text;
  appendHeading(R, Text);
  appendFields(R, /*FieldPrefix=*/true, Text);
  appendFields(R, /*FieldPrefix=*/false, Text);
  return OS << Text << "}\n";
}

} // namespace vorn
