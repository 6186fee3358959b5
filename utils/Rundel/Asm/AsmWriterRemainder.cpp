// Groups the programs that are left into cases.
//
// The lowest program not yet written opens a case. The lowest other one that differs from it in
// exactly one piece decides which piece may vary, and all that agree in the other pieces join. To
// find them without a search, each program is filed under each of its pieces blanked out.
#include "Asm/AsmWriterRemainder.h"

#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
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
  bool IsTaken = false;

  unsigned getFirstOpcode() const { return Members.front()->EnumIndex; }
};

struct CaseGroup {
  std::vector<const EqualPrograms*> Variants;
  std::optional<size_t> DifferingPiece;
};

class CaseGrouper {
public:
  explicit CaseGrouper(ArrayRef<PendingProgram> Programs);

  std::vector<CaseGroup> takeGroups();

private:
  using Family = std::deque<EqualPrograms*>;

  Family& getFamily(const EqualPrograms& Program, size_t BlankedPiece);
  CaseGroup takeGroup(EqualPrograms& First);

  std::deque<EqualPrograms> Distinct; ///< In order of their first members.
  std::map<PieceList, Family> Families;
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
  for (EqualPrograms& Program : Distinct)
    for (size_t Piece = 0; Piece != Program.Pieces.size(); ++Piece)
      getFamily(Program, Piece).push_back(&Program);
}

CaseGrouper::Family& CaseGrouper::getFamily(const EqualPrograms& Program, size_t BlankedPiece) {
  PieceList Key = Program.Pieces;
  Key[BlankedPiece] = ~0u;
  return Families[std::move(Key)];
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
    Family& Relatives = getFamily(First, Piece);
    while (!Relatives.empty() && Relatives.front()->IsTaken)
      Relatives.pop_front();
    if (!Relatives.empty() &&
        (!Nearest || Relatives.front()->getFirstOpcode() < Nearest->front()->getFirstOpcode())) {
      Nearest = &Relatives;
      Group.DifferingPiece = Piece;
    }
  }
  if (Nearest)
    for (EqualPrograms* Relative : *Nearest)
      if (!std::exchange(Relative->IsTaken, true))
        Group.Variants.push_back(Relative);
  return Group;
}

void emitLabels(const ProgramList& Programs, unsigned Indent, raw_ostream& OS) {
  for (const PendingProgram* Program : Programs)
    OS.indent(Indent) << "case " << Program->Instruction->Namespace
                      << "::" << Program->Instruction->TheDef->getName() << ":\n";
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
