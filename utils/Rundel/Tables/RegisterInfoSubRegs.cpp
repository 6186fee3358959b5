// The tables and functions of GET_REGINFO_TARGET_DESC that are indexed by sub-register index.

#include "Tables/RegisterInfoEmitter.h"

#include "EmitterSupport.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Support/Format.h"

#include <algorithm>

namespace vorn {
namespace {

using SubRegIndices = std::deque<CodeGenSubRegIndex>;

// Opens the table `Seqs`, to which `emitComposeLaneMask` adds the steps. A step selects lanes with
// `Mask` and rotates them left by `RotateLeft`.
constexpr StringRef ComposeLaneMaskHead =
    R"(unsigned @Class@::composeSubRegIndexLaneMaskImpl(unsigned IdxA, unsigned LaneMask) const {
  struct MaskRolOp {
    unsigned Mask;
    uint8_t  RotateLeft;
  };
  static const MaskRolOp Seqs[] = {
)";

// The loop ends at a step whose mask is 0, so a real step must not have that mask. The two shifts
// together rotate 32 bits: 0x80000001 rotated by 1 gives 0x2 from the left shift and 0x1 from the
// right shift, hence 0x3. The `& 0x1F` turns a shift by 32, undefined for a 32-bit value, into a
// shift by 0 when `RotateLeft` is 0.
constexpr StringRef ComposeLaneMaskTail = R"(  };

  --IdxA; assert(IdxA < @NumIndices@ && "Subregister index out of bounds");
  unsigned Result = 0;
  for (const MaskRolOp *Ops = CompositeSequences[IdxA]; Ops->Mask != 0; ++Ops) {
    unsigned Masked = LaneMask & Ops->Mask;
    Result |= (Masked << Ops->RotateLeft) & 0xFFFFFFFF;
    Result |= (Masked >> ((32 - Ops->RotateLeft) & 0x1F));
  }
  return Result;
}
)";

// `Idx` 0 means the whole register and returns the class itself. Other indices are lowered by 1 to
// match the columns, and the entry is lowered by 1 to give back the class number.
constexpr StringRef SubClassWithSubRegTail = R"(  };
  assert(RC && "Missing regclass");
  if (!Idx) return RC;
  --Idx;
  assert(Idx < @NumIndices@ && "Bad subreg");
  unsigned TV = Table[RC->getID()][Idx];
  return TV ? getRegClass(TV - 1) : nullptr;
}

)";

/// The composition table. Only compositions that exist are ever looked up, so indices share a row
/// as long as their composites agree wherever both have one.
struct CompositionTable {
  /// For each second index, the number of the composite, or 0.
  using Row = std::vector<unsigned>;

  // Each index takes the first row it does not conflict with. If the first index maps b to 5, the
  // second maps b to 6 and the third maps only c to 7, the second needs a new row but the third
  // joins row 0, so `RowMap` is {0, 1, 0}.
  explicit CompositionTable(const SubRegIndices& Indices) {
    for (const CodeGenSubRegIndex& Idx : Indices) {
      size_t Number = 0;
      while (Number != Rows.size() && !combine(Idx, Rows[Number]))
        ++Number;
      // A new row is all zeros, so nothing in it can conflict and the result of `combine` needs no
      // check.
      if (Number == Rows.size())
        combine(Idx, Rows.emplace_back(Indices.size()));
      RowMap.push_back(Number);
    }
  }

  /// Enters the composites of `Idx` in `R`, unless one of them conflicts with it.
  static bool combine(const CodeGenSubRegIndex& Idx, Row& R) {
    // All composites are checked before any is entered, so a refused row stays unchanged for the
    // indices that already share it. An entry of 0 is free, and an equal entry is no conflict.
    for (const auto& [Inner, Composite] : Idx.getComposites())
      if (const unsigned Entry = R[Inner->EnumValue - 1]; Entry && Entry != Composite->EnumValue)
        return false;
    for (const auto& [Inner, Composite] : Idx.getComposites())
      R[Inner->EnumValue - 1] = Composite->EnumValue;
    return true;
  }

  std::vector<Row> Rows;
  std::vector<unsigned> RowMap; ///< The row of each first index.
};

/// The distinct lane-mask transforms, laid end to end with a terminator after each.
struct TransformTable {
  struct Sequence {
    SmallVector<MaskRolPair, 1> Steps;
    // Counted in elements of the emitted `Seqs`, terminators included.
    unsigned Offset;
  };

  explicit TransformTable(const SubRegIndices& Indices) {
    unsigned Size = 0;
    for (const CodeGenSubRegIndex& Idx : Indices) {
      const auto& Steps = Idx.CompositionLaneMaskTransform;
      // Indices with equal steps share one sequence; the search is linear and compares the whole
      // list of steps.
      auto Found = std::ranges::find(Sequences, Steps, &Sequence::Steps);
      if (Found == Sequences.end()) {
        // The iterator returned by `insert` replaces the old one, which a reallocation would have
        // made invalid before `Offset` is read below.
        Found = Sequences.insert(Found, {Steps, Size});
        // The extra element is the terminator. A first sequence of two steps takes positions 0 to
        // 2, so the next one begins at 3.
        Size += Steps.size() + 1;
      }
      Offsets.push_back(Found->Offset);
    }
  }

  std::vector<Sequence> Sequences;
  std::vector<unsigned> Offsets; ///< Where the transform of each index begins.
};

void emitComposeSubRegIndices(const SubRegIndices& Indices, StringRef ClassName, raw_ostream& OS) {
  const CompositionTable Table(Indices);
  const size_t N = Indices.size();
  // With a single row there is nothing to choose, so neither the map nor its lookup is written.
  const bool NeedsRowMap = Table.Rows.size() > 1;

  OS << "unsigned " << ClassName
     << "::composeSubRegIndicesImpl(unsigned IdxA, unsigned IdxB) const {\n";
  if (NeedsRowMap) {
    OS << "  static const " << getMinimalTypeForRange(Table.Rows.size()) << " RowMap[" << N
       << "] = {\n    ";
    for (const unsigned Row : Table.RowMap)
      OS << Row << ", ";
    OS << "\n  };\n";
  }

  // Entries run from 0, for no composite, up to the number of the last index, which is N.
  OS << "  static const " << getMinimalTypeForRange(N + 1) << " Rows[" << Table.Rows.size() << "]["
     << N << "] = {\n";
  for (const CompositionTable::Row& Row : Table.Rows) {
    OS << "    { ";
    for (const unsigned Composite : Row)
      OS << Composite << ", ";
    OS << "},\n";
  }
  // Indices are numbered from 1 but rows and columns from 0, so both arguments are lowered first:
  // `IdxB` 3 reads column 2. An argument of 0 wraps around and fails the assertion.
  OS << "  };\n\n"
     << "  --IdxA; assert(IdxA < " << N << ");\n"
     << "  --IdxB; assert(IdxB < " << N << ");\n"
     << "  return Rows[" << (NeedsRowMap ? "RowMap[IdxA]" : "0") << "][IdxB];\n"
     << "}\n\n";
}

void emitComposeLaneMask(const SubRegIndices& Indices, StringRef ClassName, raw_ostream& OS) {
  const TransformTable Table(Indices);

  OS << fillIn(ComposeLaneMaskHead, {{"Class", ClassName}});
  // The sequences must be written in the order in which they were stored, because their offsets
  // were added up in that order.
  for (const TransformTable::Sequence& Sequence : Table.Sequences) {
    OS << "    ";
    for (const MaskRolPair& Step : Sequence.Steps)
      OS << format("{ 0x%08X, %2u }, ", Step.Mask, unsigned{Step.RotateLeft});
    OS << "{ 0, 0 }" << (&Sequence != &Table.Sequences.back() ? ", " : "") << "  // Sequence "
       << Sequence.Offset << '\n';
  }

  OS << "  };\n"
     << "  static const MaskRolOp *const CompositeSequences[] = {\n";
  // One pointer per index, in index order, so that `IdxA`, once lowered by 1, finds its sequence.
  for (const CodeGenSubRegIndex& Idx : Indices)
    OS << "    &Seqs[" << Table.Offsets[Idx.EnumValue - 1] << ']'
       << (&Idx != &Indices.back() ? "," : "") << " // to " << Idx.Name << '\n';
  OS << fillIn(ComposeLaneMaskTail, {{"NumIndices", Indices.size()}});
}

/// An entry is a class number plus 1, which leaves 0 for no class.
void emitSubClassWithSubReg(const CodeGenRegBank& Bank, StringRef ClassName, raw_ostream& OS) {
  const SubRegIndices& Indices = Bank.getSubRegIndices();
  const size_t NumClasses = Bank.getRegClasses().size();

  OS << "const TargetRegisterClass *" << ClassName
     << "::getSubClassWithSubReg(const TargetRegisterClass *RC, unsigned Idx) const {\n"
     << "  static const " << getMinimalTypeForRange(NumClasses + 1) << " Table[" << NumClasses
     << "][" << Indices.size() << "] = {\n";
  // Rows follow class order and columns index order, as the generated lookup subscripts them.
  // Class number 4 is written as 5, and the lookup subtracts 1 again.
  for (const CodeGenRegisterClass& RC : Bank.getRegClasses()) {
    OS << "    {\t// " << RC.Name << '\n';
    for (const CodeGenSubRegIndex& Idx : Indices) {
      if (const CodeGenRegisterClass* Sub = RC.getSubClassWithSubReg(&Idx))
        OS << "      " << Sub->EnumValue + 1 << ",\t// " << Idx.Name << " -> " << Sub->Name << '\n';
      else
        OS << "      0,\t// " << Idx.Name << '\n';
    }
    OS << "    },\n";
  }
  OS << fillIn(SubClassWithSubRegTail, {{"NumIndices", Indices.size()}});
}

} // namespace

void RegisterInfoEmitter::emitSubRegIndexTables() {
  // The names begin with the first real index, with no entry for index 0; an empty string closes
  // the table.
  OS << "\nstatic const char *const SubRegIndexNameTable[] = { ";
  for (const CodeGenSubRegIndex& Idx : Bank.getSubRegIndices())
    OS << '"' << escapeForLiteral(Idx.Name) << "\", ";
  OS << "\"\" };\n\n";

  // The first entry has all bits set and stands for index 0, the whole register. It shifts the
  // others by one, so this table is subscripted by the index number itself.
  OS << "\nstatic const unsigned SubRegIndexLaneMaskTable[] = {\n"
     << "  ~0u,\n";
  for (const CodeGenSubRegIndex& Idx : Bank.getSubRegIndices())
    OS << format("  0x%08x, // ", Idx.LaneMask) << Idx.Name << '\n';
  OS << " };\n\n";
}

// With no indices the functions would contain arrays of length zero, which C++ does not allow, so
// none of the three is written.
void RegisterInfoEmitter::emitSubRegFunctions() {
  if (Bank.getSubRegIndices().empty())
    return;
  emitComposeSubRegIndices(Bank.getSubRegIndices(), ClassName, OS);
  emitComposeLaneMask(Bank.getSubRegIndices(), ClassName, OS);
  emitSubClassWithSubReg(Bank, ClassName, OS);
}

} // namespace vorn
