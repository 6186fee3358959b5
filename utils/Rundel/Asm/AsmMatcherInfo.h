// The model of a target's assembly language, from which the matcher is written.

#pragma once

#include "Asm/AsmTokenizer.h"
#include "Asm/ClassInfo.h"
#include "Asm/MatchableInfo.h"
#include "Target/CodeGenInstAlias.h"
#include "Target/CodeGenTarget.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/StringMap.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace vorn {

/// Owns the features, the operand classes and the matchables of the selected `AsmParser`.
class AsmMatcherInfo {
public:
  AsmMatcherInfo(const RecordKeeper& Records, const CodeGenTarget& Target);
  AsmMatcherInfo(const AsmMatcherInfo&) = delete;
  AsmMatcherInfo& operator=(const AsmMatcherInfo&) = delete;

  /// Fills the model with the instructions whose names begin with `Prefix`, and their aliases.
  void buildInfo(StringRef Prefix);

  /// Null for a record that takes no part in matching.
  const SubtargetFeatureInfo* getSubtargetFeature(const Record* Predicate) const;

  /// The class of a literal token, created on first use by the record `User`.
  ClassInfo& getTokenClass(StringRef Token, const Record* User);

  /// The class of a `RegisterOperand`, `RegisterClass` or `Operand` record.
  const ClassInfo& getOperandClass(const Record* Operand) const;

  const RecordKeeper& Records;
  const CodeGenTarget& Target;
  const Record* const AsmParser;
  const std::string ParserClass;  ///< The consumer's class of which the matcher is a part.
  const std::string OperandClass; ///< The consumer's class of parsed operands.
  bool HasMnemonicFirst = false;

  std::vector<AsmVariantInfo> Variants;
  std::map<const Record*, SubtargetFeatureInfo, LessRecordByID> SubtargetFeatures;
  std::vector<ClassInfo*> Classes;        ///< In the order of their enumerators.
  std::vector<MatchableInfo*> Matchables; ///< In the order in which the matcher tries them.

  /// The smallest class of each register that is in any.
  std::map<const Record*, ClassInfo*, LessRecordByID> RegisterClasses;

private:
  /// A super class that an `AsmOperandClass` or `TokenAlias` record asks for.
  struct SuperClassLink {
    const ClassInfo* Sub;
    const ClassInfo* Super;
    const Record* Def;
  };

  void collectFeatures();
  /// Refuses a variant whose number an earlier one has.
  void checkVariantNumber(const AsmVariantInfo& Variant) const;
  void collectMatchables(const AsmVariantInfo& Variant, StringRef Prefix);
  void addMatchable(MatchableInfo Matchable, const AsmVariantInfo& Variant);
  void bindMatchables();
  void sortMatchables();

  ClassInfo& createClass(ClassInfo::ClassInfoKind Kind);
  void buildRegisterClasses();
  void buildOperandClasses();
  void buildOperandClass(const Record* Def);
  void applyTokenAliases();
  void addSuperClass(ClassInfo& Sub, const ClassInfo& Super, const Record* Def);
  /// Refuses two classes that would have one enumerator.
  void checkEnumNames() const;
  void sortClasses();
  ClassInfo* findUserClass(const Init* Value) const;
  const ClassInfo& getRegisterClassClass(const Record* RegClass, const Record* User) const;

  std::deque<CodeGenInstAlias> Aliases;
  std::deque<MatchableInfo> MatchablePool;
  std::deque<ClassInfo> ClassPool;

  SetVector<const Record*> SingletonRegisters; ///< Those that some assembly string names.
  StringMap<ClassInfo*> TokenClasses;
  DenseMap<const Record*, ClassInfo*> RegisterClassClasses;
  DenseMap<const Record*, ClassInfo*> AsmOperandClasses;
  std::vector<SuperClassLink> SuperClassLinks;
};

} // namespace vorn
