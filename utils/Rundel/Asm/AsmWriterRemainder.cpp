// Groups the programs that are left into cases.
//
// The lowest program not yet written opens a case. The lowest other one that differs from it in
// exactly one piece decides which piece may vary, and all that agree in the other pieces join. To
// find them without a search, each program joins a family for each of its pieces: those that
// have the same pieces before that one and the same after it.

#include "Asm/AsmWriterRemainder.h"

#include "vorn/ADT/DenseMap.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using PieceList = std::vector<unsigned>;
using ProgramList = std::vector<const PendingProgram*>;

/// The instructions that have one and the same program.
struct EqualPrograms {
  PieceList Pieces;
  ProgramList Members;
  std::vector<unsigned> FamilyOfPiece = {};
  bool IsTaken = false;

  unsigned getFirstOpcode() const { return Members.front()->EnumIndex; }
};

/// The programs of one case, and the one piece in which they differ, if they do.
struct CaseGroup {
  std::vector<const EqualPrograms*> Variants;
  std::optional<size_t> DifferingPiece;
};

/// Divides the programs into cases, by way of their families.
class CaseGrouper {
public:
  explicit CaseGrouper(ArrayRef<PendingProgram> Programs);

  std::vector<CaseGroup> takeGroups();

private:
  /// Highest opcode first, so that those taken leave at the back.
  using Family = std::vector<EqualPrograms*>;
  using PairNumbers = DenseMap<std::pair<unsigned, unsigned>, unsigned>;

  unsigned extendSequence(unsigned Sequence, unsigned Piece);
  void joinFamilies(EqualPrograms& Program);
  CaseGroup takeGroup(EqualPrograms& First);

  std::deque<EqualPrograms> Distinct; ///< In order of their first members.
  std::vector<Family> Families;
  PairNumbers SequenceNumbers; ///< By shorter sequence and added piece. The empty sequence is 0.
  PairNumbers FamilyNumbers;   ///< By the sequences before and after the piece that varies.
};

CaseGrouper::CaseGrouper(ArrayRef<PendingProgram> Programs) {
  std::map<PieceList, EqualPrograms*> ByPieces;
  for (const PendingProgram& Program : Programs) {
    const PieceList Pieces(Program.Pieces.begin(), Program.Pieces.end());
    EqualPrograms*& Equal = ByPieces[Pieces];
    if (!Equal)
      Equal = &Distinct.emplace_back(EqualPrograms{Pieces, {}});
    Equal->Members.push_back(&Program);
  }
  for (EqualPrograms& Program : Distinct | std::views::reverse)
    joinFamilies(Program);
}

unsigned CaseGrouper::extendSequence(unsigned Sequence, unsigned Piece) {
  return SequenceNumbers.try_emplace({Sequence, Piece}, SequenceNumbers.size() + 1).first->second;
}

void CaseGrouper::joinFamilies(EqualPrograms& Program) {
  const PieceList& Pieces = Program.Pieces;
  std::vector<unsigned> After(Pieces.size());
  for (size_t Piece = Pieces.size() - 1; Piece != 0; --Piece)
    After[Piece - 1] = extendSequence(After[Piece], Pieces[Piece]);

  unsigned Before = 0;
  for (size_t Piece = 0; Piece != Pieces.size(); ++Piece) {
    const auto [Entry, IsNew] = FamilyNumbers.try_emplace({Before, After[Piece]}, Families.size());
    if (IsNew)
      Families.emplace_back();
    Families[Entry->second].push_back(&Program);
    Program.FamilyOfPiece.push_back(Entry->second);
    Before = extendSequence(Before, Pieces[Piece]);
  }
}

std::vector<CaseGroup> CaseGrouper::takeGroups() {
  std::vector<CaseGroup> Groups;
  for (EqualPrograms& Program : Distinct)
    if (!Program.IsTaken)
      Groups.push_back(takeGroup(Program));
  return Groups;
}

CaseGroup CaseGrouper::takeGroup(EqualPrograms& First) {
  First.IsTaken = true;
  CaseGroup Group{{&First}, std::nullopt};
  const Family* Nearest = nullptr;
  for (size_t Piece = 0; Piece != First.Pieces.size(); ++Piece) {
    Family& Relatives = Families[First.FamilyOfPiece[Piece]];
    while (!Relatives.empty() && Relatives.back()->IsTaken)
      Relatives.pop_back();
    if (!Relatives.empty() &&
        (!Nearest || Relatives.back()->getFirstOpcode() < Nearest->back()->getFirstOpcode())) {
      Nearest = &Relatives;
      Group.DifferingPiece = Piece;
    }
  }
  if (Nearest)
    for (EqualPrograms* Relative : *Nearest | std::views::reverse)
      if (!std::exchange(Relative->IsTaken, true))
        Group.Variants.push_back(Relative);
  return Group;
}

void emitLabels(const ProgramList& Programs, unsigned Indent, raw_ostream& OS) {
  for (const PendingProgram* Program : Programs)
    OS.indent(Indent) << "case " << Program->Instruction->getOpcodeName() << ":\n";
}

void emitDifferingPiece(const CaseGroup& Group, ArrayRef<StringRef> Statements, raw_ostream& OS) {
  OS << R"(    switch (MI->getOpcode()) {
    default: vorn_unreachable("Unexpected opcode.");
)";
  for (const EqualPrograms* Variant : Group.Variants) {
    emitLabels(Variant->Members, 4, OS);
    OS << "      " << Statements[Variant->Pieces[*Group.DifferingPiece]] << "\n      break;\n";
  }
  OS << "    }\n";
}

void emitCase(const CaseGroup& Group, ArrayRef<StringRef> Statements, raw_ostream& OS) {
  ProgramList Members;
  for (const EqualPrograms* Variant : Group.Variants)
    Members.insert(Members.end(), Variant->Members.begin(), Variant->Members.end());
  std::ranges::sort(Members, {}, &PendingProgram::EnumIndex);
  emitLabels(Members, 2, OS);

  const PieceList& Pieces = Group.Variants.front()->Pieces;
  for (size_t Piece = 0; Piece != Pieces.size(); ++Piece) {
    if (Piece == Group.DifferingPiece)
      emitDifferingPiece(Group, Statements, OS);
    else
      OS << "    " << Statements[Pieces[Piece]] << '\n';
  }
  OS << "    break;\n";
}

} // namespace

void emitRemainderSwitch(ArrayRef<PendingProgram> Programs, ArrayRef<StringRef> Statements,
                         raw_ostream& OS) {
  if (Programs.empty())
    return;
  OS << R"(  switch (MI->getOpcode()) {
  default: vorn_unreachable("Unexpected opcode.");
)";
  CaseGrouper Grouper(Programs);
  for (const CaseGroup& Group : Grouper.takeGroups())
    emitCase(Group, Statements, OS);
  OS << "  }\n";
}

} // namespace vorn
