// POSIX regular expressions, with the same results on every host.

#pragma once

#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringRef.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct vorn_regex_t;

/// A compiled regular expression. One that did not compile matches nothing.
class Regex {
public:
  enum Flags : unsigned {
    /// Extended syntax, case-sensitive, and a line feed is a character like any other.
    NoFlags = 0,
    IgnoreCase = 1,
    /// `^` and `$` also match at line feeds; `.` and `[^...]` do not match one.
    Newline = 2,
    BasicRegex = 4,
  };

  explicit Regex(StringRef Pattern, unsigned Flags = NoFlags);
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  ~Regex();

  /// Whether some part of Text matches. Matches receives the longest of the leftmost matches and
  /// then the text of each group, which is empty for a group that took no part.
  bool match(StringRef Text, SmallVectorImpl<StringRef>* Matches = nullptr);

  /// Beginnings by which to pick the candidates out of sorted texts: every text that matches starts
  /// with exactly one of them. A pattern without a leading `^` gives just the empty one.
  std::vector<std::string> getPrefixes() const;

  /// 0, or the engine's code for the last thing that went wrong.
  int getStatus() const { return Status; }
  /// Whether a match has returned false only because its back references took too long to decide.
  bool gaveUp() const { return GaveUp; }

private:
  std::unique_ptr<vorn_regex_t> Handle;
  int Status;
  bool GaveUp = false;
};

} // namespace vorn
