// Converts values to types, and selects their bits, elements and fields.

#include "vorn/Rundel/Record/Init.h"

#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace vorn {
namespace {

// Turns a value into one of a requested type and picks bits, list elements and field types out of
// it, answering null where that cannot be done. The conversion chooses a helper by the target
// type; when a value is spread into bits, a check that it fits comes first, and getBit then reads
// it position by position. Reading a value as an integer goes through the same conversion, so bits
// can stand for numbers. Values and types are compared by address, which relies on equal ones
// being one object.
constexpr unsigned IntWidth = 64;

using InitVector = SmallVector<const Init*, 64>;

/// A typed value that is not known yet. It converts by its type alone.
bool isSymbolic(const Init* V) { return isa<VarInit, VarListElementInit, FieldInit, OpInit>(V); }

/// Whether the number can be written in `Width` bits, as unsigned or as two's complement.
bool fitsInBits(int64_t Number, unsigned Width) {
  // Besides being the right answer for a 64-bit number, this keeps the shifts below from reaching
  // 64, which would be undefined.
  if (Width >= IntWidth)
    return true;
  // In 3 bits, 5 fits because 5 >> 3 is 0, while 8 >> 3 leaves 1.
  if (Number >= 0)
    return Number >> Width == 0;
  // Zero width is ruled out first, since Width - 1 would wrap. In 3 bits, -4 >> 2 is -1 and fits,
  // while -5 >> 2 is -2 and does not.
  return Width != 0 && Number >> (Width - 1) == -1;
}

/// Whether the value is a single bit by its kind, its number or its type.
bool isSingleBit(const Init* V) {
  if (const auto* Int = dyn_cast<IntInit>(V))
    return Int->getValue() == 0 || Int->getValue() == 1;
  const RecTy* Type = getTypeOrNull(V);
  return !Type || Type->isOneBitWide();
}

/// Whether the value is an `!if`, of no bits type, that ends in a single bit on every path.
bool isChoiceOfBits(const Init* V) {
  // Serves as worklist and as memory: branches are appended while the loop runs, and one shared by
  // several paths is examined once.
  SmallSetVector<const Init*, 8> Choices;
  Choices.insert(V);
  for (size_t I = 0; I != Choices.size(); ++I) {
    const auto* Op = dyn_cast<TernOpInit>(Choices[I]);
    // Branches that are single bits never enter the set, so whatever is found here and is not such
    // an `!if` settles the answer.
    if (!Op || Op->getOpcode() != TernOpInit::If || isa<BitsRecTy>(Op->getType()))
      return false;
    for (const Init* Branch : {Op->getMHS(), Op->getRHS()})
      if (!isSingleBit(Branch))
        Choices.insert(Branch);
  }
  return true;
}

// A number or a bits value is reduced to its bit 0. Other accepted values, such as a variable or
// an `!if` over bits, stay whole.
const Init* convertToBit(const Init* V) {
  if (!isSingleBit(V) && !isChoiceOfBits(V))
    return nullptr;
  return isa<IntInit, BitsInit>(V) ? V->getBit(0) : V;
}

// Must be asked before bits are taken, because getBit does not complain about lost digits: 9 cut
// to 3 bits would quietly become 1.
bool canSpreadIntoBits(const Init* V, const BitsRecTy* To) {
  if (const auto* Int = dyn_cast<IntInit>(V))
    return fitsInBits(Int->getValue(), To->getNumBits());
  if (isa<BitInit>(V))
    return To->getNumBits() == 1;
  if (isSymbolic(V))
    return getTypeOrNull(V)->typeIsConvertibleTo(To);
  return isa<UnsetInit>(V);
}

const Init* convertToBits(const Init* V, const BitsRecTy* To) {
  // A bits literal is neither padded nor cut: another width gives null.
  if (const auto* Bits = dyn_cast<BitsInit>(V))
    return Bits->getType() == To ? V : nullptr;
  if (!canSpreadIntoBits(V, To))
    return nullptr;
  InitVector Bits;
  // Position 0 goes first, so 5 in four bits is stored as 1, 0, 1, 0.
  for (unsigned I = 0; I != To->getNumBits(); ++I)
    Bits.push_back(V->getBit(I));
  return BitsInit::get(Bits);
}

/// Every bit must be known, and those past the width of an int must be zeros or repeat its sign.
const Init* convertBitsToInt(ArrayRef<const Init*> Bits) {
  if (!std::ranges::all_of(Bits, [](const Init* Bit) { return isa<BitInit>(Bit); }))
    return nullptr;
  if (Bits.size() > IntWidth) {
    // With 70 bits, positions 64 to 69 must all equal bit 64, and that must be 0 or equal to bit
    // 63. Seventy ones therefore give -1.
    const Init* Fill = Bits[IntWidth];
    if (Fill != BitInit::get(false) && Fill != Bits[IntWidth - 1])
      return nullptr;
    if (!std::ranges::all_of(Bits.slice(IntWidth), [&](const Init* Bit) { return Bit == Fill; }))
      return nullptr;
    Bits = Bits.slice(0, IntWidth);
  }
  // Narrower values are filled up with zeros, not with their top bit: four ones make 15, not -1.
  uint64_t Number = 0;
  for (unsigned I = 0; I != Bits.size(); ++I)
    Number |= uint64_t{cast<BitInit>(Bits[I])->getValue()} << I;
  return IntInit::get(static_cast<int64_t>(Number));
}

const Init* convertList(const ListInit* List, const ListRecTy* To) {
  SmallVector<const Init*, 16> Elements;
  for (const Init* Element : *List) {
    Elements.push_back(Element->convertInitializerTo(To->getElementType()));
    if (!Elements.back())
      return nullptr;
  }
  // The type is compared too, because an empty list of another type has equal elements and still
  // needs a new list.
  if (List->getType() == To && List->getValues() == Elements)
    return List;
  return ListInit::get(Elements, To->getElementType());
}

/// Stricter than the rule for types: a shared ancestor is not enough, and a def is not of its own
/// type.
bool isInstanceOf(const Init* V, const Record* Class) {
  const auto* Type = dyn_cast<RecordRecTy>(getTypeOrNull(V));
  if (!Type)
    return false;
  return Type->getRecord() == Class ? isSymbolic(V) : Type->getRecord()->isSubClassOf(Class);
}

} // namespace

const Init* Init::convertInitializerTo(const RecTy* Ty) const {
  // Most values are stored in fields of their own type, and for these types that changes nothing.
  if (const RecTy* Own = getTypeOrNull(this); Own == Ty) {
    // Lists and records are missing here because an equal type does not settle them: elements may
    // still need converting, and isInstanceOf has its own rule. A symbolic value of bits type also
    // goes on, to be split into references to its bits.
    if (isa<IntRecTy, StringRecTy, DagRecTy, BitRecTy>(Ty) || isa<BitsInit>(this))
      return this;
  }
  if (isa<BitRecTy>(Ty))
    return convertToBit(this);
  if (const auto* Bits = dyn_cast<BitsRecTy>(Ty))
    return convertToBits(this, Bits);
  // Has to follow the bits case, where an unset value for four bits becomes four unset bits
  // instead of a single one.
  if (isa<UnsetInit>(this))
    return this;
  if (const auto* Class = dyn_cast<RecordRecTy>(Ty))
    return isInstanceOf(this, Class->getRecord()) ? this : nullptr;

  if (isa<IntRecTy>(Ty)) {
    if (const auto* Bit = dyn_cast<BitInit>(this))
      return IntInit::get(Bit->getValue());
    if (const auto* Bits = dyn_cast<BitsInit>(this))
      return convertBitsToInt(Bits->getBits());
  }
  if (isa<ListRecTy>(Ty) && isa<ListInit>(this))
    return convertList(cast<ListInit>(this), cast<ListRecTy>(Ty));

  const RecTy* Type = getTypeOrNull(this);
  return Type && Type->typeIsConvertibleTo(Ty) ? this : nullptr;
}

// A bit and a fully known bits value count as integers: ones at positions 1 and 2 give 6. A
// variable of type int converts to itself and so has no number yet.
std::optional<int64_t> Init::getAsInteger() const {
  const auto* Int = dyn_cast<IntInit>(convertInitializerTo(&IntRecTy::Shared));
  return Int ? std::optional(Int->getValue()) : std::nullopt;
}

const Init* Init::convertInitializerBitRange(ArrayRef<unsigned> Bits) const {
  const auto* Type = dyn_cast<BitsRecTy>(getTypeOrNull(this));
  if (!Type && !isa<IntInit>(this))
    return nullptr;
  const unsigned Width = Type ? Type->getNumBits() : IntWidth;

  InitVector Selected;
  for (unsigned Bit : Bits) {
    // One position out of range rejects the whole selection, unlike getBit, which answers for any
    // position.
    if (Bit >= Width)
      return nullptr;
    // The order asked for becomes the order of the result: positions 3 and 0 of the number 8 give
    // bit 0 set and bit 1 clear.
    Selected.push_back(getBit(Bit));
  }
  return BitsInit::get(Selected);
}

const Init* Init::convertInitListSlice(ArrayRef<unsigned> Elements) const {
  const auto* Type = dyn_cast<ListRecTy>(getTypeOrNull(this));
  if (!Type)
    return nullptr;
  const auto* List = dyn_cast<ListInit>(this);

  InitVector Selected;
  for (unsigned Index : Elements) {
    // The length of a symbolic list is unknown, so its indexes are not checked here.
    if (!List)
      Selected.push_back(VarListElementInit::get(cast<TypedInit>(this), Index));
    else if (Index < List->size())
      Selected.push_back(List->getElement(Index));
    else
      return nullptr;
  }
  // One index into a symbolic list gives the bare element reference, whereas one index into a
  // literal list gives a list of one.
  if (!List && Selected.size() == 1)
    return Selected.front();
  return ListInit::get(Selected, Type->getElementType());
}

bool Init::hasBits() const {
  const RecTy* Type = getTypeOrNull(this);
  return !Type || isa<BitRecTy, BitsRecTy, IntRecTy>(Type);
}

const Init* Init::getBit(unsigned Bit) const {
  assert(hasBits() && "Illegal bit reference");
  if (isa<UnsetInit>(this))
    return this;
  // The shift stops at 63, so positions past the width repeat the sign: bit 70 of -1 is 1, and of
  // 5 it is 0.
  if (const auto* Int = dyn_cast<IntInit>(this))
    return BitInit::get((Int->getValue() >> std::min(Bit, IntWidth - 1)) & 1);

  const RecTy* Type = getTypeOrNull(this);
  if (!Type || isa<BitRecTy>(Type))
    return Bit == 0 ? this : BitInit::get(false);
  if (isa<BitsRecTy>(Type) && Bit >= cast<BitsRecTy>(Type)->getNumBits())
    return BitInit::get(false);
  if (const auto* Bits = dyn_cast<BitsInit>(this))
    return Bits->getBit(Bit);
  return VarBitInit::get(cast<TypedInit>(this), Bit);
}

// Works as a pair with getBitNum: a value that is not a bit reference counts as bit 0 of itself.
const Init* Init::getBitVar() const {
  const auto* Bit = dyn_cast<VarBitInit>(this);
  return Bit ? Bit->getBitVar() : this;
}

unsigned Init::getBitNum() const {
  const auto* Bit = dyn_cast<VarBitInit>(this);
  return Bit ? Bit->getBitNum() : 0;
}

const RecTy* Init::getFieldType(StringRef FieldName) const {
  const auto* Type = dyn_cast<RecordRecTy>(getTypeOrNull(this));
  const RecordVal* Field = Type ? Type->getRecord()->getValue(FieldName) : nullptr;
  return Field ? Field->getType() : nullptr;
}

} // namespace vorn
