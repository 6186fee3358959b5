// The values that stand for another one until it is known: x, x{3}, x[3] and x.f.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record/Init.h"
#include "vorn/Rundel/Record/Literals.h"

#include <string>

namespace vorn {

/// A field, a template argument or a loop iterator, by name.
class VarInit final : public TypedInit {
public:
  /// `Name` must be a string value.
  static const VarInit* get(const Init* Name, const RecTy* Type);
  static const VarInit* get(StringRef Name, const RecTy* Type);

  const StringInit* getNameInit() const { return Name; }
  const std::string& getName() const { return Name->getValue(); }

  static bool classof(const Init* V) { return V->getKind() == Kind::Var; }

private:
  friend class Pool;
  VarInit(const StringInit* Name, const RecTy* Type)
      : TypedInit(Kind::Var, Name->getFieldMask(), Type), Name(Name) {}

  const StringInit* Name;
};

/// x{n}
class VarBitInit final : public Init {
public:
  /// `Var` must be of type int, or of a bits type wider than `Bit`.
  static const VarBitInit* get(const TypedInit* Var, unsigned Bit);

  const TypedInit* getBitVar() const { return Var; }
  unsigned getBitNum() const { return Bit; }

  static bool classof(const Init* V) { return V->getKind() == Kind::VarBit; }

private:
  friend class Pool;
  VarBitInit(const TypedInit* Var, unsigned Bit)
      : Init(Kind::VarBit, Var->getDependencies()), Bit(Bit), Var(Var) {}

  unsigned Bit;
  const TypedInit* Var;
};

/// x[n]
class VarListElementInit final : public TypedInit {
public:
  /// `List` must be of a list type.
  static const VarListElementInit* get(const TypedInit* List, unsigned Element);

  const TypedInit* getVariable() const { return List; }
  unsigned getElementNum() const { return Element; }

  static bool classof(const Init* V) { return V->getKind() == Kind::VarListElement; }

private:
  friend class Pool;
  VarListElementInit(const TypedInit* List, unsigned Element)
      : TypedInit(Kind::VarListElement, AllFields,
                  cast<ListRecTy>(List->getType())->getElementType()),
        List(List),
        Element(Element) {}

  const TypedInit* List;
  unsigned Element;
};

/// x.f
class FieldInit final : public TypedInit {
public:
  /// `Rec->getFieldType` must know the field.
  static const FieldInit* get(const Init* Rec, StringRef FieldName);

  const Init* getRecord() const { return Rec; }
  const StringInit* getFieldNameInit() const { return FieldName; }
  const std::string& getFieldName() const { return FieldName->getValue(); }

  static bool classof(const Init* V) { return V->getKind() == Kind::Field; }

private:
  friend class Pool;
  FieldInit(const Init* Rec, const StringInit* FieldName);

  const Init* Rec;
  const StringInit* FieldName;
};

} // namespace vorn
