// The types: their factories, their texts, and which of them convert to which.

#include "vorn/Rundel/Record/RecTy.h"

#include "vorn/ADT/SetVector.h"
#include "vorn/Rundel/Pool.h"
#include "vorn/Rundel/Record/Record.h"
#include "vorn/Support/ErrorHandling.h"

#include <algorithm>
#include <array>
#include <ranges>
#include <set>
#include <unordered_map>
#include <utility>

namespace vorn {
namespace {

std::string spellListType(const RecTy* Type) {
  std::string Opening;
  std::string Closing;
  for (; isa<ListRecTy>(Type); Type = cast<ListRecTy>(Type)->getElementType()) {
    Opening += "list<";
    Closing += '>';
  }
  return Opening + Type->getAsString() + Closing;
}

/// Sharing an ancestor is enough, so sibling classes convert to each other.
bool isRecordConvertible(const Record* From, const Record* To) {
  return From == To || From->isSubClassOf(To) ||
         std::ranges::any_of(std::views::keys(To->getSuperClasses()),
                             [&](const Record* Super) { return From->isSubClassOf(Super); });
}

/// The record and all that its superclass lists lead to. That can be more than its own list holds:
/// a class that was declared ahead gains ancestors after others have derived from it.
SetVector<const Record*> collectLineage(const Record* R) {
  SetVector<const Record*> Lineage;
  Lineage.insert(R);
  for (size_t I = 0; I != Lineage.size(); ++I)
    for (const Record* Super : std::views::keys(Lineage[I]->getSuperClasses()))
      Lineage.insert(Super);
  return Lineage;
}

bool areRelated(const Record* First, const Record* Second) {
  const SetVector<const Record*> Lineage = collectLineage(First);
  return std::ranges::any_of(collectLineage(Second),
                             [&](const Record* R) { return Lineage.count(R) != 0; });
}

using RecordPairs = std::set<std::pair<const Record*, const Record*>>;

/// Tries the ancestors of the first record, then those of the second. No pair is tried twice.
const Record* findCommonAncestor(const Record* First, const Record* Second, RecordPairs& Tried) {
  if (!Tried.emplace(First, Second).second)
    return nullptr;
  if (isRecordConvertible(First, Second))
    return Second;
  if (isRecordConvertible(Second, First))
    return First;
  for (const Record* Super : std::views::keys(First->getSuperClasses()))
    if (const Record* Common = findCommonAncestor(Super, Second, Tried))
      return Common;
  for (const Record* Super : std::views::keys(Second->getSuperClasses()))
    if (const Record* Common = findCommonAncestor(First, Super, Tried))
      return Common;
  return nullptr;
}

} // namespace

const BitsRecTy* BitsRecTy::get(unsigned NumBits) {
  // Every bits value asks for its type, and nearly all are narrow: those are found by index.
  static std::array<const BitsRecTy*, 257> Narrow{};
  static std::unordered_map<unsigned, const BitsRecTy*> Wide;
  const BitsRecTy*& Type = NumBits < Narrow.size() ? Narrow[NumBits] : Wide[NumBits];
  if (!Type)
    Type = Pool::create<BitsRecTy>(NumBits);
  return Type;
}

const ListRecTy* RecTy::getListTy() const {
  if (!ListTy)
    ListTy = Pool::create<ListRecTy>(this);
  return ListTy;
}

const RecordRecTy* RecordRecTy::get(const Record* R) {
  return cast<RecordRecTy>(R->getDefInit()->getType());
}

std::string RecTy::getAsString() const {
  switch (TheKind) {
    case Kind::Bit:
      return "bit";
    case Kind::Bits:
      return "bits<" + std::to_string(cast<BitsRecTy>(this)->getNumBits()) + ">";
    case Kind::Int:
      return "int";
    case Kind::String:
      return "string";
    case Kind::List:
      return spellListType(this);
    case Kind::Dag:
      return "dag";
    case Kind::Record:
      return cast<RecordRecTy>(this)->getRecord()->getName();
  }
  vorn_unreachable("unknown kind of type");
}

bool RecTy::isOneBitWide() const {
  const auto* Bits = dyn_cast<BitsRecTy>(this);
  return Bits ? Bits->getNumBits() == 1 : isa<BitRecTy>(this);
}

bool RecTy::typeIsConvertibleTo(const RecTy* To) const {
  const RecTy* From = this;
  while (isa<ListRecTy>(From) && isa<ListRecTy>(To)) {
    From = cast<ListRecTy>(From)->getElementType();
    To = cast<ListRecTy>(To)->getElementType();
  }
  if (From == To || (From->isOneBitWide() && To->isOneBitWide()))
    return true;
  if (isa<IntRecTy>(From))
    return isa<BitRecTy, BitsRecTy>(To);
  if (isa<IntRecTy>(To))
    return isa<BitRecTy, BitsRecTy>(From);
  return isa<RecordRecTy>(From) && isa<RecordRecTy>(To) &&
         isRecordConvertible(cast<RecordRecTy>(From)->getRecord(),
                             cast<RecordRecTy>(To)->getRecord());
}

const RecTy* resolveTypes(const RecTy* First, const RecTy* Second) {
  if (First->typeIsConvertibleTo(Second))
    return Second;
  if (Second->typeIsConvertibleTo(First))
    return First;
  if (!isa<RecordRecTy>(First) || !isa<RecordRecTy>(Second))
    return nullptr;

  const Record* FirstRecord = cast<RecordRecTy>(First)->getRecord();
  const Record* SecondRecord = cast<RecordRecTy>(Second)->getRecord();
  if (!areRelated(FirstRecord, SecondRecord))
    return nullptr;
  RecordPairs Tried;
  return RecordRecTy::get(findCommonAncestor(FirstRecord, SecondRecord, Tried));
}

} // namespace vorn
