// The names of operand classes and the subset relation between them.

#include "Asm/ClassInfo.h"

#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/StringExtras.h"

#include <algorithm>
#include <utility>

namespace vorn {
namespace {

constexpr std::pair<char, StringRef> CharacterNames[] = {
    {'*', "STAR"}, {'%', "PCT"}, {':', "COLON"}, {'!', "EXCLAIM"},
    {'.', "DOT"},  {'<', "LT"},  {'>', "GT"},    {'-', "MINUS"},
};

std::string getCharacterName(char C) {
  for (const auto& [Character, Name] : CharacterNames)
    if (Character == C)
      return Name.str();
  return utostr(static_cast<unsigned char>(C));
}

} // namespace

std::string getEnumNameForToken(StringRef Text) {
  std::string Name;
  Name.reserve(Text.size());
  for (const char C : Text) {
    if (isAlnum(C))
      Name += C;
    else
      Name += '_' + getCharacterName(C) + '_';
  }
  return Name;
}

void ClassInfo::setName(StringRef Name, const Record* NamedBy) {
  Namer = NamedBy;
  ClassName = Name;
  EnumName = "MCK_" + ClassName;
}

std::vector<const ClassInfo*> ClassInfo::getAncestors() const {
  if (isRegisterClass())
    return SuperClasses;
  SetVector<const ClassInfo*> Ancestors(SuperClasses.begin(), SuperClasses.end());
  for (size_t Index = 0; Index != Ancestors.size(); ++Index) {
    const std::vector<const ClassInfo*>& Further = Ancestors[Index]->SuperClasses;
    Ancestors.insert(Further.begin(), Further.end());
  }
  return {Ancestors.begin(), Ancestors.end()};
}

bool ClassInfo::isSubsetOf(const ClassInfo& Other) const {
  return this == &Other || std::ranges::count(getAncestors(), &Other) != 0;
}

} // namespace vorn
