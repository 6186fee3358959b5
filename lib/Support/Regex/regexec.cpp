// The search for the leftmost, longest match. It stops as soon as it knows what was asked for:
// whether there is a match, where it lies, or where its groups lie.

#include "Engine.h"

#include "Groups.h"
#include "Scanner.h"
#include "vorn/ADT/SmallVector.h"

namespace vorn {
namespace regex {
namespace {

void setWholeMatch(std::span<vorn_regmatch_t> Groups, TextRange Range) {
  Groups[0] = {static_cast<int64_t>(Range.Start), static_cast<int64_t>(Range.End)};
}

/// For a program without back references, which is known to match at or after Cold.
TextRange locateMatch(const Scanner& Scan, size_t Cold) {
  for (size_t Start = Cold;; ++Start) {
    if (const auto End = Scan.slowScan(Scan.program().whole(), {Start, Scan.text().size()}))
      return {Start, *End};
  }
}

/// Tries the candidates that the scanner finds, from left to right and from long to short. Where
/// only whether there is a match is asked, any candidate that matches answers it, so one that takes
/// too long to decide keeps no later one from answering.
RegexStatus searchWithReferences(const Scanner& Scan, size_t Cold, bool IsYesOrNo,
                                 std::span<vorn_regmatch_t> Groups) {
  const OpRange Whole = Scan.program().whole();
  Backtracker Search(Scan, IsYesOrNo);
  bool GaveUp = false;
  for (size_t Start = Cold; Start <= Scan.text().size(); ++Start) {
    for (auto End = Scan.slowScan(Whole, {Start, Scan.text().size()}); End;
         End = Scan.shorterMatch(Whole, {Start, *End})) {
      const RegexStatus Status = Search.match({Start, *End}, Groups);
      if (Status == VORN_REG_NOMATCH)
        continue;
      if (Status == VORN_REG_ESPACE && IsYesOrNo) {
        GaveUp = true;
        continue;
      }
      setWholeMatch(Groups, {Start, *End});
      return Status;
    }
  }
  return GaveUp ? VORN_REG_ESPACE : VORN_REG_NOMATCH;
}

/// On success, Groups has at least the first NumWanted of the program's positions.
RegexStatus search(const Scanner& Scan, size_t NumWanted,
                   SmallVectorImpl<vorn_regmatch_t>& Groups) {
  const vorn_regprog& Program = Scan.program();
  if (!Scan.text().starts_with(Program.Prefix) || !Scan.text().contains(Program.Required))
    return VORN_REG_NOMATCH;
  const std::optional<size_t> Cold = Scan.fastScan();
  if (!Cold)
    return VORN_REG_NOMATCH;
  if (NumWanted == 0 && !Program.HasBackReferences)
    return VORN_REG_OK;

  Groups.resize(Program.NumGroups + 1);
  if (Program.HasBackReferences)
    return searchWithReferences(Scan, *Cold, /*IsYesOrNo=*/NumWanted == 0, Groups);
  const TextRange Match = locateMatch(Scan, *Cold);
  setWholeMatch(Groups, Match);
  if (NumWanted > 1)
    dissect(Scan, Program.whole(), Match, Groups);
  return VORN_REG_OK;
}

} // namespace
} // namespace regex

RegexStatus vorn_regexec(const vorn_regex_t* Handle, const char* Text, size_t NumMatches,
                         vorn_regmatch_t* Matches, unsigned Flags) {
  if (!Handle->Program)
    return VORN_REG_BADPAT;
  const vorn_regprog& Program = *Handle->Program;
  if (Program.Flags & VORN_REG_NOSUB)
    NumMatches = 0;

  const bool HasRange = Flags & VORN_REG_TEXT_RANGE;
  const int64_t Offset = HasRange ? Matches[0].rm_so : 0;
  if (HasRange && Matches[0].rm_eo < Offset)
    return VORN_REG_EARGUMENT;
  const StringRef Searched = HasRange ? StringRef(Text + Offset, Matches[0].rm_eo - Offset) : Text;

  SmallVector<vorn_regmatch_t, 8> Groups;
  if (const RegexStatus Failure = regex::search({Program, Searched, Flags}, NumMatches, Groups))
    return Failure;
  for (size_t I = 0; I != NumMatches; ++I) {
    const bool TookPart = I < Groups.size() && Groups[I].rm_eo >= 0;
    Matches[I] = TookPart ? vorn_regmatch_t{Groups[I].rm_so + Offset, Groups[I].rm_eo + Offset}
                          : vorn_regmatch_t{};
  }
  return VORN_REG_OK;
}

} // namespace vorn
