// Reads the compiled tables of random register files back, and compares them with their models.

#include "Forest.h"

#include <gmock/gmock.h>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

using namespace vorn;
using testing::IsSubsetOf;

namespace {

using Cells = std::set<std::string>;
using Numbers = std::set<unsigned>;

// Checks compiled register tables against a model in which a register is a set of named storage
// cells. Each test runs once per forest and reads it through `Model`, `Info` and `Tables`.
// Relations such as overlap and containment are worked out from the cells or members with set
// operations, then compared with what the tables answer. The cells arrive as words in one string,
// which are split at white space; an empty string gives an empty set.
Cells split(const std::string& Words) {
  std::istringstream In(Words);
  return {std::istream_iterator<std::string>(In), {}};
}

// Gives the sorted form that `set_intersection` and `includes` require, whatever order the tables
// list things in.
template <typename Range>
Numbers toSet(const Range& Items) {
  return {Items.begin(), Items.end()};
}

template <typename Set>
Set intersect(const Set& A, const Set& B) {
  Set Common;
  std::ranges::set_intersection(A, B, std::inserter(Common, Common.end()));
  return Common;
}

class ForestTest : public testing::TestWithParam<Forest> {
protected:
  /// The sub-registers of `Reg` by index.
  std::map<unsigned, unsigned> getParts(unsigned Reg) const {
    std::map<unsigned, unsigned> Parts;
    // Index 0 stands for no index, and a sub-register of 0 for a part that `Reg` lacks, so neither
    // enters the map.
    for (unsigned Index = 1; Index != Tables.NumSubRegIndices; ++Index)
      if (const unsigned Sub = Info.getSubReg(Reg, Index))
        Parts[Index] = Sub;
    return Parts;
  }

  /// The members of `RC` whose sub-register at `Index` passes the test.
  Numbers select(const TargetRegisterClass* RC, unsigned Index, auto Accepts) const {
    // `Accepts` also gets 0, for members without a part at `Index`. A test passed in here has to
    // cope with that.
    Numbers Selected;
    for (unsigned Reg : *RC->MC)
      if (Accepts(Info.getSubReg(Reg, Index)))
        Selected.insert(Reg);
    return Selected;
  }

  // The three references are initialised in order of declaration, each from the one before, so
  // they must not be reordered.
  const Forest& Model = GetParam();
  const TargetRegisterInfo& Info = *Model.Info;
  const MCRegisterInfo::Tables& Tables = Info.getTables();
};

TEST_P(ForestTest, RegistersComeBackAsWritten) {
  // One more than the model has, because number 0 is kept for no register.
  ASSERT_EQ(Tables.NumRegs, Model.Registers.size() + 1);
  for (const ModelRegister& Reg : Model.Registers) {
    SCOPED_TRACE(Reg.Name);
    EXPECT_EQ(Info.getName(Reg.Number), Reg.Name);
    EXPECT_EQ(Info.getEncodingValue(Reg.Number), Reg.Encoding);
    EXPECT_EQ(Info.Extras[Reg.Number].CostPerUse, Reg.CostPerUse);
    for (bool IsEH : {false, true}) {
      // The flag serves as the index: 0 for debugging, 1 for exception handling. A negative number
      // in the model means that the register has none.
      const int Number = Reg.DwarfNumbers[IsEH];
      EXPECT_EQ(int(Info.getDwarfNumber(Reg.Number, IsEH).value_or(-1)), Number);
      if (Number < 0)
        continue;
      // Of the registers that share a number, the last stands for it.
      const unsigned Holder = Info.getRegOfDwarfNumber(Number, IsEH).value();
      // If registers 3 and 7 share a number, the holder must be 7. A holder of 3 would pass when 3
      // is looked at and fail at 7.
      EXPECT_GE(Holder, Reg.Number);
      EXPECT_EQ(Info.getDwarfNumber(Holder, IsEH), Number);
    }
  }
}

TEST_P(ForestTest, RegistersShareAUnitExactlyWhenTheyOverlap) {
  // The space keeps the last word of one list from running into the first of the other.
  const auto AllCells = [](const ModelRegister& Reg) {
    return split(std::string(Reg.Cells) + ' ' + Reg.AliasCells);
  };
  // Only emptiness is compared, since units and cells are named differently and need not be equal
  // in number.
  for (const ModelRegister& A : Model.Registers)
    for (const ModelRegister& B : Model.Registers)
      EXPECT_EQ(intersect(toSet(Info.getUnits(A.Number)), toSet(Info.getUnits(B.Number))).empty(),
                intersect(AllCells(A), AllCells(B)).empty())
          << A.Name << " and " << B.Name;

  // A root of 0 is an empty slot. Any other root must itself have the unit.
  for (unsigned Unit = 0; Unit != Tables.NumUnits; ++Unit)
    for (unsigned Root : Tables.UnitRoots[Unit])
      EXPECT_TRUE(Root == 0 || toSet(Info.getUnits(Root)).contains(Unit)) << Unit;
}

TEST_P(ForestTest, SubAndSuperRegistersFollowFromTheStorage) {
  for (const ModelRegister& Outer : Model.Registers) {
    for (const ModelRegister& Inner : Model.Registers) {
      // A set includes itself, so the register is ruled out as its own part. The count is compared
      // with a bool, so a part must be listed exactly once and anything else not at all.
      const bool IsPart =
          &Outer != &Inner && std::ranges::includes(split(Outer.Cells), split(Inner.Cells));
      EXPECT_EQ(std::ranges::count(Info.getSubRegs(Outer.Number), Inner.Number), IsPart)
          << Inner.Name << " in " << Outer.Name;
      EXPECT_EQ(std::ranges::count(Info.getSuperRegs(Inner.Number), Outer.Number), IsPart)
          << Outer.Name << " around " << Inner.Name;
    }
  }
}

TEST_P(ForestTest, IndicesAndLaneMasksCompose) {
  const unsigned* Lanes = Info.SubRegIndexLaneMasks;
  for (const ModelRegister& Reg : Model.Registers) {
    SCOPED_TRACE(Reg.Name);
    // Equal sizes mean that no sub-register is listed without an index to reach it.
    EXPECT_EQ(getParts(Reg.Number).size(), Info.getSubRegs(Reg.Number).size());
    for (auto [A, Sub] : getParts(Reg.Number)) {
      for (auto [B, SubSub] : getParts(Sub)) {
        // Taking part A and then part B of it must equal taking the composite part at once. The
        // lanes follow suit: those of B, moved to where A lies, are those of the composite.
        const unsigned Composite = Info.composeSubRegIndicesImpl(A, B);
        EXPECT_EQ(Info.getSubReg(Reg.Number, Composite), SubSub);
        EXPECT_EQ(Info.composeSubRegIndexLaneMaskImpl(A, Lanes[B]), Lanes[Composite]);
      }
    }
  }
}

TEST_P(ForestTest, LanesTellWhichUnitsAPartHas) {
  for (const ModelRegister& Reg : Model.Registers) {
    const std::vector<unsigned> Units = Info.getUnits(Reg.Number);
    const ArrayRef<unsigned> Masks = Info.getUnitLaneMasks(Reg.Number);
    // The masks run parallel to the units and are indexed together below, so a difference in
    // length has to stop the test here.
    ASSERT_EQ(Masks.size(), Units.size());
    for (auto [Index, Sub] : getParts(Reg.Number)) {
      // A unit that an alias adds above the leaves has no lane.
      for (size_t I = 0; I != Units.size(); ++I)
        EXPECT_EQ((Masks[I] & Info.SubRegIndexLaneMasks[Index]) != 0,
                  Masks[I] != 0 && toSet(Info.getUnits(Sub)).contains(Units[I]))
            << Info.getName(Sub) << " in " << Reg.Name;
    }
  }
}

TEST_P(ForestTest, ClassesComeBackAsWritten) {
  Numbers Allocatable;
  for (const ModelClass& Class : Model.Classes) {
    const MCRegisterClass& RC = *Class.Generated->MC;
    EXPECT_EQ(Info.getRegClass(RC.ID), Class.Generated);
    EXPECT_EQ(Info.getName(RC), Class.Name);
    // Compared as a sequence: the order of the members counts, not just which they are.
    EXPECT_EQ(std::vector<unsigned>(RC.begin(), RC.end()), Class.Members);
    EXPECT_EQ(RC.SpillBytes, Class.SpillBytes);
    EXPECT_EQ(RC.Allocatable, Class.Allocatable);
    // A register may be in several classes; one allocatable class is enough for the flag checked
    // below.
    if (Class.Allocatable)
      Allocatable.insert(RC.begin(), RC.end());
  }

  for (const ModelRegister& Reg : Model.Registers) {
    EXPECT_EQ(Info.Extras[Reg.Number].InAllocatableClass, Allocatable.contains(Reg.Number));
    for (const TargetRegisterClass* RC : Info.Classes)
      EXPECT_EQ(RC->contains(Reg.Number), toSet(*RC->MC).contains(Reg.Number));
  }
}

TEST_P(ForestTest, SubClassesHaveFewerMembersAndLargerSpillSlots) {
  for (const TargetRegisterClass* Super : Info.Classes) {
    for (const TargetRegisterClass* Sub : Info.Classes) {
      // By this rule a class is a sub-class of itself. The mask includes that case, whereas the
      // list of super-classes leaves the class out, hence the extra condition further down.
      const bool IsSubClass = Super->MC->SpillBytes <= Sub->MC->SpillBytes &&
                              std::ranges::includes(toSet(*Super->MC), toSet(*Sub->MC));
      EXPECT_EQ(isInMask(Super->ClassMasks, Sub->getID()), IsSubClass);
      EXPECT_EQ(std::ranges::count(Info.upTo(nullptr, Sub->SuperClasses), Super),
                IsSubClass && Sub != Super);
    }
  }
}

TEST_P(ForestTest, EveryQuestionAboutClassesHasAClassAsItsAnswer) {
  // Spill size is part of the key, so a class with the right members but another size does not
  // count as an answer.
  std::set<std::pair<unsigned, Numbers>> Known;
  for (const TargetRegisterClass* RC : Info.Classes)
    Known.emplace(RC->MC->SpillBytes, toSet(*RC->MC));
  // An empty answer needs no class. Otherwise, if classes of 4 and 8 bytes share just two
  // registers, there must be a class of 8 bytes with exactly those two.
  const auto IsClass = [&](unsigned SpillBytes, const Numbers& Members) {
    return Members.empty() || Known.contains({SpillBytes, Members});
  };

  for (const TargetRegisterClass* RC : Info.Classes) {
    SCOPED_TRACE(Info.getName(*RC->MC));
    for (const TargetRegisterClass* Other : Info.Classes)
      EXPECT_TRUE(IsClass(std::max(RC->MC->SpillBytes, Other->MC->SpillBytes),
                          intersect(toSet(*RC->MC), toSet(*Other->MC))));

    for (unsigned Index = 1; Index != Tables.NumSubRegIndices; ++Index) {
      const TargetRegisterClass* With = Info.getSubClassWithSubReg(RC, Index);
      // A null answer stands for no members. `std::identity` passes the sub-register's number on
      // as the test, so 0 rejects the register.
      EXPECT_EQ(With ? toSet(*With->MC) : Numbers(), select(RC, Index, std::identity()));
      // Beyond this point every member of `RC` has a part at `Index`, so `Other->contains()` is
      // never asked about 0.
      if (With != RC)
        continue;
      for (const TargetRegisterClass* Other : Info.Classes)
        EXPECT_TRUE(IsClass(RC->MC->SpillBytes,
                            select(RC, Index, [&](unsigned Sub) { return Other->contains(Sub); })));
    }
  }
}

TEST_P(ForestTest, ClassesKnowWhichClassesLeadIntoThem) {
  // Rounds up to whole words of 32 bits: 32 classes take one word, 33 take two.
  const size_t MaskWords = (Info.Classes.size() + 31) / 32;
  for (const TargetRegisterClass* Inner : Info.Classes) {
    // The first mask is that of the sub-classes. One more follows for each index in
    // `SuperRegIndices`, in the same order, so the mask moves forward before it is read and stays
    // put for an index that is not listed.
    const uint32_t* Mask = Inner->ClassMasks;
    const uint16_t* NextIndex = Inner->SuperRegIndices;
    for (unsigned Index = 1; Index != Tables.NumSubRegIndices; ++Index) {
      const bool IsListed = *NextIndex == Index;
      if (IsListed) {
        ++NextIndex;
        Mask += MaskWords;
      }
      const auto LeadsInside = [&](unsigned Reg) {
        return Inner->contains(Info.getSubReg(Reg, Index));
      };
      // For an unlisted index no class may qualify, and the mask is not read, as it then belongs
      // to another index.
      for (const TargetRegisterClass* Outer : Info.Classes)
        EXPECT_EQ(IsListed && isInMask(Mask, Outer->getID()),
                  std::ranges::all_of(*Outer->MC, LeadsInside));
    }
  }
}

TEST_P(ForestTest, MembersOfAClassWeighTheSameAndCountInItsPressureSets) {
  for (const TargetRegisterClass* RC : Info.Classes) {
    SCOPED_TRACE(Info.getName(*RC->MC));
    // The list of pressure sets ends at -1, and only classes that are not allocatable may have an
    // empty one.
    const Numbers Sets = toSet(Info.upTo(-1, Info.getRegClassPressureSets(RC)));
    EXPECT_EQ(Sets.empty(), !RC->MC->Allocatable);
    const RegClassWeight& Weight = Info.getRegClassWeight(RC);
    for (unsigned Set : Sets)
      EXPECT_GE(Info.getRegPressureSetLimit({}, Set), Weight.WeightLimit);

    for (unsigned Reg : *RC->MC) {
      // A unit may count in more sets than the class does, but must not miss any of the class's
      // own.
      for (unsigned Unit : Info.getUnits(Reg))
        EXPECT_THAT(Sets, IsSubsetOf(toSet(Info.upTo(-1, Info.getRegUnitPressureSets(Unit)))));
      // A class reports the weight of its first member, which differs from class to class.
      for (const TargetRegisterClass* Other : Info.Classes)
        if (RC->MC->Allocatable && Other->MC->Allocatable && Other->contains(Reg)) {
          EXPECT_EQ(Info.getRegClassWeight(Other).RegWeight, Weight.RegWeight);
        }
    }
  }
}

TEST_P(ForestTest, MaskHoldsTheRegistersWhoseStorageIsSaved) {
  // Collects cells, not registers. If both halves of a register are saved, the whole is expected
  // in the mask even when it is not listed; if only one half is, it is not.
  Cells Saved;
  for (const ModelRegister& Reg : Model.Registers)
    if (std::ranges::count(Model.Saved, Reg.Number))
      Saved.merge(split(Reg.Cells));

  ASSERT_EQ(Info.getRegMasks().size(), 1u);
  for (const ModelRegister& Reg : Model.Registers)
    EXPECT_EQ(isInMask(Info.getRegMasks()[0], Reg.Number),
              std::ranges::includes(Saved, split(Reg.Cells)))
        << Reg.Name;
}

// The generator is evaluated when GoogleTest registers the parameterised tests during its
// initialisation, so forests added by static initialisers are already there. The names become part
// of the test names and must therefore be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Seeded, ForestTest, testing::ValuesIn(getForests()),
                         [](const auto& Test) { return Test.param.Name; });

} // namespace
