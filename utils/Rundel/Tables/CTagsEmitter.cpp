// -gen-ctags: an index from which an editor finds the file and line of every class and def.

#include "Backends.h"

#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>

namespace vorn {
namespace {

struct Tag {
  StringRef Name;
  SMLoc Loc;
};

void appendTags(const RecordKeeper::RecordMap& Records, std::vector<Tag>& Tags) {
  for (const auto& [Name, R] : Records) {
    assert(!R->getLoc().empty() && "The parser gives every record a location");
    Tags.push_back({Name, R->getLoc().front()});
  }
}

/// Sorted by name, a class before the def of the same name.
std::vector<Tag> collectTags(const RecordKeeper& Records) {
  std::vector<Tag> Tags;
  Tags.reserve(Records.getClasses().size() + Records.getDefs().size());
  appendTags(Records.getClasses(), Tags);
  appendTags(Records.getDefs(), Tags);
  std::ranges::inplace_merge(Tags, Tags.begin() + Records.getClasses().size(), {}, &Tag::Name);
  return Tags;
}

} // namespace

void EmitCTags(RecordKeeper& Records, raw_ostream& OS) {
  OS << "!_TAG_FILE_FORMAT\t1\t/original ctags format/\n"
     << "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n";
  for (const auto& [Name, Loc] : collectTags(Records)) {
    const unsigned Buffer = SrcMgr.FindBufferContainingLoc(Loc);
    OS << Name << '\t' << SrcMgr.getMemoryBuffer(Buffer)->getBufferIdentifier() << '\t'
       << SrcMgr.getLineAndColumn(Loc, Buffer).first << '\n';
  }
}

} // namespace vorn
