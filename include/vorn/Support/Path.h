// Splitting and joining POSIX path names as text, without looking at the file system. A path that
// starts with exactly two slashes, like //host/file, has the root name //host.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"
#include "vorn/ADT/Twine.h"

#include <cstddef>

namespace vorn::sys::path {

/// What the two iterators over the components of a path have in common.
class ComponentCursor {
public:
  ComponentCursor(StringRef Path, StringRef Component, size_t Position)
      : Path(Path), Component(Component), Position(Position) {}

  const StringRef& operator*() const { return Component; }
  const StringRef* operator->() const { return &Component; }

  bool operator==(const ComponentCursor& Other) const {
    return Path.data() == Other.Path.data() && Position == Other.Position &&
           Component.empty() == Other.Component.empty();
  }

protected:
  StringRef Path;
  StringRef Component; ///< Empty once the walk is over.
  size_t Position;     ///< Where the component stands in the path.
};

/// Walks the components from the front. A trailing separator reads as ".", so "/usr//lib/" has the
/// components "/", "usr", "lib" and ".".
class const_iterator : public ComponentCursor {
public:
  using ComponentCursor::ComponentCursor;
  const_iterator& operator++();
};

/// Walks the components from the back.
class reverse_iterator : public ComponentCursor {
public:
  using ComponentCursor::ComponentCursor;
  reverse_iterator& operator++();
};

const_iterator begin(StringRef Path);
const_iterator end(StringRef Path);
reverse_iterator rbegin(StringRef Path);
reverse_iterator rend(StringRef Path);

/// The last component.
StringRef filename(StringRef Path);

/// The separator that makes the path absolute, or the empty text.
StringRef root_directory(StringRef Path);

bool has_root_name(const Twine& Path);
bool has_root_directory(const Twine& Path);
inline bool is_absolute(const Twine& Path) { return has_root_directory(Path); }

/// Appends up to four components, with a separator where neither side brings one. An empty
/// string object or view counts as a component, and so leaves a separator at the end.
void append(SmallVectorImpl<char>& Path, const Twine& A, const Twine& B = Twine(),
            const Twine& C = Twine(), const Twine& D = Twine());

inline StringRef get_separator() { return "/"; }

/// Sets `Result` to the directory for temporary files. The environment is consulted only when the
/// files need not survive a reboot.
void system_temp_directory(bool ErasedOnReboot, SmallVectorImpl<char>& Result);

} // namespace vorn::sys::path
