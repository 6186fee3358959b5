// Splitting and joining path names.

#include "vorn/Support/Path.h"

#include "vorn/ADT/SmallString.h"

#include <cstdlib>

namespace vorn::sys::path {
namespace {

constexpr char Separator = '/';
constexpr size_t NoPosition = StringRef::npos;

bool startsWithRootName(StringRef Path) {
  return Path.size() > 2 && Path.starts_with("//") && Path[2] != Separator;
}

StringRef firstComponent(StringRef Path) {
  if (startsWithRootName(Path))
    return Path.substr(0, Path.find(Separator, 2));
  if (Path.starts_with(Separator))
    return Path.substr(0, 1);
  return Path.substr(0, Path.find(Separator));
}

/// The position of the separator at which the backward walk stops skipping separators.
size_t rootDirectoryPosition(StringRef Path) {
  if (Path == "//")
    return NoPosition;
  if (Path.size() > 3 && startsWithRootName(Path))
    return Path.find(Separator, 2);
  return Path.starts_with(Separator) ? 0 : NoPosition;
}

size_t lastComponentPosition(StringRef Path) {
  if (Path == "//")
    return 0;
  if (Path.ends_with(Separator))
    return Path.size() - 1;
  const size_t Last = Path.rfind(Separator);
  if (Last == NoPosition || (Last == 1 && Path.starts_with(Separator)))
    return 0;
  return Last + 1;
}

void appendComponent(SmallVectorImpl<char>& Path, StringRef Component) {
  if (!Path.empty() && Path.back() == Separator)
    Component = Component.substr(Component.find_first_not_of(Separator));
  else if (!Path.empty() && !Component.starts_with(Separator))
    Path.push_back(Separator);
  Path.append(Component.begin(), Component.end());
}

} // namespace

const_iterator begin(StringRef Path) { return {Path, firstComponent(Path), 0}; }

const_iterator end(StringRef Path) { return {Path, StringRef(), Path.size()}; }

const_iterator& const_iterator::operator++() {
  const bool AfterRootName = startsWithRootName(Component);
  Position += Component.size();
  if (Position == Path.size()) {
    Component = StringRef();
  } else if (AfterRootName) {
    Component = Path.substr(Position, 1);
  } else if (const size_t Start = Path.find_first_not_of(Separator, Position);
             Start != NoPosition) {
    Position = Start;
    Component = Path.slice(Start, Path.find(Separator, Start));
  } else {
    Position = Path.size() - 1;
    Component = ".";
  }
  return *this;
}

reverse_iterator rbegin(StringRef Path) {
  reverse_iterator Last(Path, StringRef(), Path.size());
  return ++Last;
}

reverse_iterator rend(StringRef Path) { return {Path, StringRef(), 0}; }

reverse_iterator& reverse_iterator::operator++() {
  const size_t Root = rootDirectoryPosition(Path);
  if (Position == Path.size() && Path.ends_with(Separator) && Position - 1 != Root) {
    --Position;
    Component = ".";
    return *this;
  }

  size_t End = Position;
  while (End > 0 && End - 1 != Root && Path[End - 1] == Separator)
    --End;
  Position = lastComponentPosition(Path.substr(0, End));
  Component = Path.slice(Position, End);
  return *this;
}

StringRef filename(StringRef Path) { return *rbegin(Path); }

StringRef root_directory(StringRef Path) {
  const size_t Start = startsWithRootName(Path) ? firstComponent(Path).size() : 0;
  const StringRef Candidate = Path.substr(Start, 1);
  return Candidate == get_separator() ? Candidate : StringRef();
}

bool has_root_name(const Twine& Path) {
  SmallString<128> Storage;
  return startsWithRootName(Path.toStringRef(Storage));
}

bool has_root_directory(const Twine& Path) {
  SmallString<128> Storage;
  return !root_directory(Path.toStringRef(Storage)).empty();
}

void append(SmallVectorImpl<char>& Path, const Twine& A, const Twine& B, const Twine& C,
            const Twine& D) {
  // Rendered first, since a component may refer to the path itself.
  SmallVector<std::string, 4> Components;
  for (const Twine* Component : {&A, &B, &C, &D}) {
    if (!Component->isTriviallyEmpty())
      Components.push_back(Component->str());
  }
  for (const std::string& Component : Components)
    appendComponent(Path, Component);
}

void system_temp_directory(bool ErasedOnReboot, SmallVectorImpl<char>& Result) {
  StringRef Directory = "/tmp";
  if (ErasedOnReboot) {
    for (const char* Variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
      if (const char* Value = std::getenv(Variable)) {
        Directory = Value;
        break;
      }
    }
  }
  Result.clear();
  Result.append(Directory.begin(), Directory.end());
}

} // namespace vorn::sys::path
