// The typed queries by which backends read the fields of a record.

#include "vorn/Rundel/Record/Record.h"

#include "vorn/Rundel/Error.h"

#include <functional>

namespace vorn {
namespace {

// The queries run a million times on a large target; their messages are kept out of their way.
[[noreturn, gnu::noinline, gnu::cold]] void reportWrongKind(const Record& R, StringRef FieldName,
                                                            const char* Complaint) {
  PrintFatalError(R.getLoc(),
                  Twine("Record `") + R.getName() + "', field `" + FieldName + "' " + Complaint);
}

[[noreturn, gnu::noinline, gnu::cold]] void reportMissing(const Record& R, StringRef FieldName) {
  PrintFatalError(R.getLoc(), Twine("Record `") + R.getName() + "' does not have a field named `" +
                                  FieldName + "'!\n");
}

/// `V`, which comes from the named field, as a T. `Complaint` ends the message if it is none.
template <typename T>
const T* expect(const Init* V, const Record& R, FieldRef FieldName, const char* Complaint) {
  const auto* Typed = dyn_cast<T>(V);
  if (!Typed)
    reportWrongKind(R, FieldName.getText(), Complaint);
  return Typed;
}

template <typename T>
const T* getField(const Record& R, FieldRef FieldName, const char* Complaint) {
  return expect<T>(R.getValueInit(FieldName), R, FieldName, Complaint);
}

/// What `Getter` reads from each element of a list of T.
template <typename ResultT, typename T, typename GetterResultT>
std::vector<ResultT> getElements(const Record& R, FieldRef FieldName,
                                 GetterResultT (T::*Getter)() const, const char* Complaint) {
  const ListInit* List = R.getValueAsListInit(FieldName);
  std::vector<ResultT> Results;
  Results.reserve(List->size());
  for (const Init* Element : *List)
    Results.push_back(std::invoke(Getter, expect<T>(Element, R, FieldName, Complaint)));
  return Results;
}

} // namespace

const Init* Record::getValueInit(FieldRef FieldName) const {
  const RecordVal* Field = findValue(FieldName);
  if (!Field || !Field->hasValue())
    reportMissing(*this, FieldName.getText());
  return Field->getValue();
}

const std::string& Record::getValueAsString(FieldRef FieldName) const {
  return getField<StringInit>(*this, FieldName, "does not have a string initializer!")->getValue();
}

StringRef Record::getValueAsStringIfPresent(FieldRef FieldName) const {
  return findValue(FieldName) ? StringRef(getValueAsString(FieldName)) : "";
}

const BitsInit* Record::getValueAsBitsInit(FieldRef FieldName) const {
  return getField<BitsInit>(*this, FieldName, "does not have a BitsInit initializer!");
}

const ListInit* Record::getValueAsListInit(FieldRef FieldName) const {
  return getField<ListInit>(*this, FieldName, "does not have a list initializer!");
}

std::vector<Record*> Record::getValueAsListOfDefs(FieldRef FieldName) const {
  return getElements<Record*>(*this, FieldName, &DefInit::getDef, "list is not entirely DefInit!");
}

std::vector<int64_t> Record::getValueAsListOfInts(FieldRef FieldName) const {
  return getElements<int64_t>(*this, FieldName, &IntInit::getValue,
                              "does not have a list of ints initializer!");
}

std::vector<StringRef> Record::getValueAsListOfStrings(FieldRef FieldName) const {
  return getElements<StringRef>(*this, FieldName, &StringInit::getValue,
                                "does not have a list of strings initializer!");
}

Record* Record::getValueAsDef(FieldRef FieldName) const {
  return getField<DefInit>(*this, FieldName, "does not have a def initializer!")->getDef();
}

int64_t Record::getValueAsInt(FieldRef FieldName) const {
  return getField<IntInit>(*this, FieldName, "does not have an int initializer!")->getValue();
}

bool Record::getValueAsBit(FieldRef FieldName) const {
  return getField<BitInit>(*this, FieldName, "does not have a bit initializer!")->getValue();
}

bool Record::getValueAsBitOrUnset(FieldRef FieldName, bool& Unset) const {
  Unset = isUnset(FieldName);
  return !Unset && getValueAsBit(FieldName);
}

const DagInit* Record::getValueAsDag(FieldRef FieldName) const {
  return getField<DagInit>(*this, FieldName, "does not have a dag initializer!");
}

} // namespace vorn
