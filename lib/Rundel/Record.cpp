// Builds, resolves and prints records.

#include "vorn/Rundel/Record/Record.h"

#include "RecordShared.h"

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record/References.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <ranges>
#include <span>
#include <utility>

namespace vorn {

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

namespace {

/// The field that every record starts with. Kept, it spares each new record a lookup of its
/// declaration: 1.5 M instructions of parsing the large benchmark target.
const RecordVal& getNameField() {
  static const RecordVal Field(getNameFieldName(), &StringRecTy::Shared, /*FieldPrefix=*/false);
  return Field;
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
bool Record::BindsInOneGo = true;

Record::Record(const Init* Name, ArrayRef<SMLoc> Locs, RecordKeeper& Records, bool Anonymous)
    : Locs(Pool::copy(Locs)), Records(Records), Anonymous(Anonymous) {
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

// Inlined into both callers: as a call of its own it costs parsing a large target 0.1%.
template <typename FieldRange>
[[gnu::always_inline]] inline void Record::resolveFieldsTo(const RecordVal* RV,
                                                           FieldRange&& Fields) {
  const FieldMask Replaced = getReplacedFields(RV);
  for (RecordVal& Field : Fields) {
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

void Record::resolveReferencesTo(const RecordVal* RV) { resolveFieldsTo(RV, Values.getFields()); }

void Record::resolveReferencesTo(const RecordVal* RV, ArrayRef<uint32_t> Candidates) {
  const std::span<RecordVal> Fields = Values.getFields();
  resolveFieldsTo(RV, Candidates | std::views::transform([&](uint32_t Index) -> RecordVal& {
                        return Fields[Index];
                      }));
}

namespace {

/// Whether resolving a value of `Kept` leaves it as it is in `R`: each field whose bits it reads
/// is missing or unset, which leaves the references, or unset in all of its bits, which keeps them.
bool keepsValue(const Record& R, const Record::KeptValue& Kept) {
  for (const auto& [Name, Width] : Kept.Fields) {
    const RecordVal* Field = R.getValue(Name);
    if (!Field || isa<UnsetInit>(Field->getValue()))
      continue;
    const auto* Bits = dyn_cast<BitsInit>(Field->getValue());
    if (!Bits || Bits->getNumBits() < Width ||
        !std::ranges::all_of(Bits->getBits(), [](const Init* B) { return isa<UnsetInit>(B); }))
      return false;
  }
  return true;
}

/// A value of `Kept` resolved in `R` where each field whose bits it reads either keeps the
/// references, as in `keepsValue`, or holds constant bits, enough of them: the resolver then puts
/// each such bit, unless unset, in the place of the reference to it. Null where it might do more.
/// An instruction with an operand field set in its prototype is so resolved without a walk: on
/// the large benchmark target that saves 2.5 M instructions of parsing.
const Init* resolveKeptBits(const Record& R, const Record::KeptValue& Kept) {
  const auto* Word = dyn_cast<BitsInit>(Kept.Value);
  if (!Word)
    return nullptr;
  SmallVector<const BitsInit*, 4> Sources;
  for (const auto& [Name, Width] : Kept.Fields) {
    const RecordVal* Field = R.getValue(Name);
    const auto* Bits = Field ? dyn_cast<BitsInit>(Field->getValue()) : nullptr;
    if (!Bits) {
      if (Field && !isa<UnsetInit>(Field->getValue()))
        return nullptr;
      Sources.push_back(nullptr);
      continue;
    }
    if (!Bits->isConstant() || Bits->getNumBits() < Width)
      return nullptr;
    const bool AllUnset =
        std::ranges::all_of(Bits->getBits(), [](const Init* B) { return isa<UnsetInit>(B); });
    Sources.push_back(AllUnset ? nullptr : Bits);
  }

  // The bits of one field come in a row, so the field is looked up once for each row.
  const ArrayRef<const Init*> Bits = Word->getBits();
  SmallVector<const Init*, 64> NewBits;
  const Init* Var = nullptr;
  const BitsInit* Source = nullptr;
  for (size_t Index = 0; Index != Bits.size(); ++Index) {
    const Init* Bit = Bits[Index];
    if (Bit->isConstant())
      continue;
    const auto* Ref = dyn_cast<VarBitInit>(Bit);
    if (!Ref)
      return nullptr;
    if (Ref->getBitVar() != Var) {
      Var = Ref->getBitVar();
      const auto* Field = dyn_cast<VarInit>(Var);
      const auto Found =
          Field ? std::ranges::find(Kept.Fields, Field->getNameInit(), &Record::BitsReader::first)
                : Kept.Fields.end();
      if (Found == Kept.Fields.end())
        return nullptr;
      Source = Sources[Found - Kept.Fields.begin()];
    }
    if (!Source)
      continue;
    const Init* NewBit = Source->getBit(Ref->getBitNum());
    if (isa<UnsetInit>(NewBit) || NewBit == Bit)
      continue;
    if (NewBits.empty())
      NewBits.assign(Bits.begin(), Bits.end());
    NewBits[Index] = NewBit;
  }
  return NewBits.empty() ? Word : BitsInit::get(NewBits);
}

} // namespace

void Record::resolveReferences(ArrayRef<KeptValue> Kept) {
  resolveFields(Kept, Values.getFields());
}

void Record::resolveReferences(ArrayRef<KeptValue> Kept, ArrayRef<uint32_t> Candidates) {
  const std::span<RecordVal> Fields = Values.getFields();
  resolveFields(Kept, Candidates | std::views::transform([&](uint32_t Index) -> RecordVal& {
                        return Fields[Index];
                      }));
}

template <typename FieldRange>
void Record::resolveFields(ArrayRef<KeptValue> Kept, FieldRange&& Fields) {
  for (RecordVal& Field : Fields) {
    const Init* Value = Field.getValue();
    if (Value->isConstant())
      continue;
    const Init* Resolved = nullptr;
    if (const auto* Found = std::ranges::find(Kept, Value, &KeptValue::Value);
        Found != Kept.end()) {
      if (keepsValue(*this, *Found))
        continue;
      Resolved = resolveKeptBits(*this, *Found);
    }
    if (!Resolved)
      Resolved = Value->resolveReferences(*this, nullptr, Field.getName());
    if (Resolved != Value && Field.setValue(Resolved))
      reportInvalidValue(*this, Field, nullptr);
  }
  if (!Name->isConstant())
    setName(Name->resolveReferences(*this, nullptr, getNameFieldName()->getValue()));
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
