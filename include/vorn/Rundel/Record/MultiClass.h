// Multiclasses, and the qualified names that keep template arguments of different owners apart.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Rundel/Record/Record.h"
#include "vorn/Support/SMLoc.h"

#include <memory>
#include <vector>

namespace vorn {

/// A group of def prototypes that a defm instantiates together.
struct MultiClass {
  MultiClass(StringRef Name, SMLoc Loc, RecordKeeper& Records) : OwnRecord(Name, Loc, Records) {}

  /// Bears the multiclass's name and holds its template arguments.
  Record OwnRecord;
  std::vector<std::unique_ptr<Record>> Prototypes;
};

/// The name of `Name` inside `CurRec`: "C:x" for the separator ":" and "M::x" for "::". Inside a
/// multiclass M, the first becomes "M::C:x". It stays an expression while the record's name is one.
const Init* QualifyName(const Record& CurRec, const MultiClass* CurMultiClass, const Init* Name,
                        StringRef Separator);
const Init* QualifyName(const Record& CurRec, const MultiClass* CurMultiClass, StringRef Name,
                        StringRef Separator);

} // namespace vorn
