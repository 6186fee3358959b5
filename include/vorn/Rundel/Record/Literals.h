// The values that are written out: `?`, bits, integers, strings, lists, defs and dags.

#pragma once

#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/Hashing.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record/Init.h"

#include <cstdint>
#include <limits>
#include <ranges>
#include <string>
#include <utility>

namespace vorn {

/// `?`
class UnsetInit final : public Init {
public:
  static const UnsetInit* get();

  static bool classof(const Init* V) { return V->getKind() == Kind::Unset; }

private:
  constexpr UnsetInit() : Init(Kind::Unset, NoFields) {}
};

/// A single bit, 0 or 1.
class BitInit final : public Init {
public:
  static const BitInit* get(bool Value);

  bool getValue() const { return Value; }

  static bool classof(const Init* V) { return V->getKind() == Kind::Bit; }

private:
  constexpr explicit BitInit(bool Value) : Init(Kind::Bit, NoFields), Value(Value) {}

  bool Value;
};

/// Asked for by the hundred thousand, so it is inline.
inline const BitInit* BitInit::get(bool Value) {
  static constexpr BitInit True(true);
  static constexpr BitInit False(false);
  return Value ? &True : &False;
}

/// { a, b, c }: a row of values of one bit each, known or not. Bit 0 is the last one written.
class BitsInit final : public TypedInit {
public:
  static const BitsInit* get(ArrayRef<const Init*> Bits);

  unsigned getNumBits() const { return Bits.size(); }

  /// All bits, bit 0 first.
  ArrayRef<const Init*> getBits() const { return Bits; }

  /// The bit at a position below the width.
  const Init* getBit(unsigned Bit) const { return Bits[Bit]; }

  static bool classof(const Init* V) { return V->getKind() == Kind::Bits; }

private:
  friend class Pool;
  /// \p Dependencies must be those of all the bits, which the pool gathers as it hashes them.
  BitsInit(ArrayRef<const Init*> Bits, FieldMask Dependencies);

  ArrayRef<const Init*> Bits;
};

/// A signed 64-bit integer.
class IntInit final : public TypedInit {
public:
  static const IntInit* get(int64_t Value);

  int64_t getValue() const { return Value; }

  static bool classof(const Init* V) { return V->getKind() == Kind::Int; }

private:
  friend class Pool;
  explicit IntInit(int64_t Value)
      : TypedInit(Kind::Int, NoFields, &IntRecTy::Shared), Value(Value) {}

  int64_t Value;
};

/// A string or a code fragment. The names of fields and records are strings too.
class StringInit final : public TypedInit {
public:
  static const StringInit* get(StringRef Text);

  /// The value of that text if one was ever made, else null.
  static const StringInit* find(StringRef Text);

  const std::string& getValue() const { return Value; }

  /// What `getHash` gives for a value of that text, so that a field can be found by either.
  static uint32_t hash(StringRef Text) { return hashBytes(Text.data(), Text.size()); }
  uint32_t getHash() const { return Hash; }

  /// The bit that stands for a field of this name.
  FieldMask getFieldMask() const {
    return FieldMask(1) << (Hash % std::numeric_limits<FieldMask>::digits);
  }

  static bool classof(const Init* V) { return V->getKind() == Kind::String; }

private:
  friend class Pool;
  /// \p Hash must be `hash(Text)`, which the pool has computed already to look for the text.
  StringInit(StringRef Text, uint32_t Hash)
      : TypedInit(Kind::String, NoFields, &StringRecTy::Shared), Value(Text.str()), Hash(Hash) {}

  std::string Value;
  uint32_t Hash;
};

/// [a, b, c], and a range over its elements.
class ListInit final : public TypedInit {
public:
  /// The elements are taken as they are, not converted to `ElementType`.
  static const ListInit* get(ArrayRef<const Init*> Elements, const RecTy* ElementType);

  const RecTy* getElementType() const { return cast<ListRecTy>(getType())->getElementType(); }
  ArrayRef<const Init*> getValues() const { return Elements; }
  const Init* getElement(unsigned Index) const { return Elements[Index]; }

  /// The def at `Index`. Any other element is a fatal error.
  Record* getElementAsRecord(unsigned Index) const;

  size_t size() const { return Elements.size(); }
  bool empty() const { return Elements.empty(); }
  auto begin() const { return Elements.begin(); }
  auto end() const { return Elements.end(); }

  static bool classof(const Init* V) { return V->getKind() == Kind::List; }

private:
  friend class Pool;
  ListInit(ArrayRef<const Init*> Elements, const RecTy* ElementType);

  ArrayRef<const Init*> Elements;
};

/// A record used as a value.
class DefInit final : public TypedInit {
public:
  static const DefInit* get(const Record* R);

  Record* getDef() const { return Def; }

  static bool classof(const Init* V) { return V->getKind() == Kind::Def; }

private:
  friend class Pool;
  explicit DefInit(const RecordRecTy* Type)
      : TypedInit(Kind::Def, NoFields, Type), Def(Type->getRecord()) {}

  Record* Def;
};

/// (operator:$name a:$x, b:$y). Names are kept without the "$" and are empty where there is none.
class DagInit final : public TypedInit {
public:
  /// An argument with its name.
  struct NamedArg {
    const Init* Value;
    const std::string& Name;
  };

  static const DagInit* get(const Init* Operator, StringRef Name,
                            ArrayRef<std::pair<const Init*, std::string>> Args);

  /// `ArgNames` holds a name for each argument.
  static const DagInit* get(const Init* Operator, StringRef Name, ArrayRef<const Init*> Args,
                            ArrayRef<const StringInit*> ArgNames);
  static const DagInit* get(const Init* Operator, const StringInit* Name,
                            ArrayRef<const Init*> Args, ArrayRef<const StringInit*> ArgNames);

  const Init* getOperator() const { return Operator; }
  const std::string& getName() const { return Name->getValue(); }
  const StringInit* getNameInit() const { return Name; }

  unsigned getNumArgs() const { return Args.size(); }
  const Init* getArg(unsigned Index) const { return Args[Index]; }
  const std::string& getArgName(unsigned Index) const { return ArgNames[Index]->getValue(); }
  ArrayRef<const Init*> getArgs() const { return Args; }
  ArrayRef<const StringInit*> getArgNames() const { return ArgNames; }

  /// A range for `for (auto [Value, Name] : Dag->getNamedArgs())`.
  auto getNamedArgs() const {
    return std::views::iota(0u, getNumArgs()) | std::views::transform([this](unsigned Index) {
             return NamedArg{getArg(Index), getArgName(Index)};
           });
  }

  static bool classof(const Init* V) { return V->getKind() == Kind::Dag; }

private:
  friend class Pool;
  DagInit(const Init* Operator, const StringInit* Name, ArrayRef<const Init*> Args,
          ArrayRef<const StringInit*> ArgNames);

  const Init* Operator;
  const StringInit* Name;
  ArrayRef<const Init*> Args;
  ArrayRef<const StringInit*> ArgNames;
};

/// The record that `V` is, or null when `V` is null or any other kind of value.
inline Record* getDefOrNull(const Init* V) {
  const auto* Def = dyn_cast<DefInit>(V);
  return Def ? Def->getDef() : nullptr;
}

/// The text of `V`; empty when `V` is null or no string.
inline StringRef getTextOrEmpty(const Init* V) {
  const auto* Text = dyn_cast<StringInit>(V);
  return Text ? StringRef(Text->getValue()) : "";
}

} // namespace vorn
