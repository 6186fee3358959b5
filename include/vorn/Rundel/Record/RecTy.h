// The types of the record language. Each type exists once and lives until the process ends, so
// types are compared by address.

#pragma once

#include "vorn/Support/Casting.h"

#include <string>

namespace vorn {

class ListRecTy;
class Record;

/// The type of a field, a template argument or a value.
class RecTy {
public:
  enum class Kind { Bit, Bits, Int, String, List, Dag, Record };

  RecTy(const RecTy&) = delete;
  RecTy& operator=(const RecTy&) = delete;

  Kind getKind() const { return TheKind; }

  /// The type as the language writes it.
  std::string getAsString() const;

  /// Whether this is bit or bits<1>.
  bool isOneBitWide() const;

  /// Whether a value of this type may stand where one of type `To` is expected.
  bool typeIsConvertibleTo(const RecTy* To) const;

  /// The type of lists of this type.
  const ListRecTy* getListTy() const;

protected:
  constexpr explicit RecTy(Kind K) : TheKind(K) {}
  ~RecTy() = default;

private:
  Kind TheKind;
  mutable const ListRecTy* ListTy = nullptr;
};

/// A type without parameters. Its one object is `Shared`.
template <RecTy::Kind K>
class PlainRecTy final : public RecTy {
public:
  static const PlainRecTy Shared;

  static bool classof(const RecTy* T) { return T->getKind() == K; }

private:
  constexpr PlainRecTy() : RecTy(K) {}
};

template <RecTy::Kind K>
constinit const PlainRecTy<K> PlainRecTy<K>::Shared;

using BitRecTy = PlainRecTy<RecTy::Kind::Bit>;
using IntRecTy = PlainRecTy<RecTy::Kind::Int>;
using StringRecTy = PlainRecTy<RecTy::Kind::String>;
using DagRecTy = PlainRecTy<RecTy::Kind::Dag>;

/// bits<N>
class BitsRecTy final : public RecTy {
public:
  static const BitsRecTy* get(unsigned NumBits);

  unsigned getNumBits() const { return NumBits; }

  static bool classof(const RecTy* T) { return T->getKind() == Kind::Bits; }

private:
  friend class Pool;
  explicit BitsRecTy(unsigned NumBits) : RecTy(Kind::Bits), NumBits(NumBits) {}

  unsigned NumBits;
};

/// list<T>, made by `RecTy::getListTy` of T.
class ListRecTy final : public RecTy {
public:
  const RecTy* getElementType() const { return ElementType; }

  static bool classof(const RecTy* T) { return T->getKind() == Kind::List; }

private:
  friend class Pool;
  explicit ListRecTy(const RecTy* ElementType) : RecTy(Kind::List), ElementType(ElementType) {}

  const RecTy* ElementType;
};

/// The type that a class or a def gives its name to.
class RecordRecTy final : public RecTy {
public:
  static const RecordRecTy* get(const Record* R);

  Record* getRecord() const { return Rec; }

  static bool classof(const RecTy* T) { return T->getKind() == Kind::Record; }

private:
  friend class Pool;
  explicit RecordRecTy(Record* Rec) : RecTy(Kind::Record), Rec(Rec) {}

  Record* Rec;
};

/// The type of an expression that may have either type, or null when there is none. Of two types
/// that convert to each other, the second wins.
const RecTy* resolveTypes(const RecTy* First, const RecTy* Second);

} // namespace vorn
