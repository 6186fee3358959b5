// The interface of the regular-expression engine. It follows that of POSIX, in the POSIX locale;
// the names have a prefix because the C library defines the plain ones as macros.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorn {

enum RegexCompileFlag : unsigned {
  VORN_REG_EXTENDED = 0x1,
  VORN_REG_ICASE = 0x2,
  /// The matcher reports no positions.
  VORN_REG_NOSUB = 0x4,
  VORN_REG_NEWLINE = 0x8,
  /// The whole pattern is plain text; not together with VORN_REG_EXTENDED.
  VORN_REG_LITERAL = 0x10,
  /// The pattern ends at the handle's PatternEnd rather than at a NUL.
  VORN_REG_PATTERN_END = 0x20,
};

enum RegexMatchFlag : unsigned {
  VORN_REG_NOTBOL = 0x1,
  VORN_REG_NOTEOL = 0x2,
  /// The first element of Matches gives the part of the text to search.
  VORN_REG_TEXT_RANGE = 0x4,
};

enum RegexStatus : int {
  VORN_REG_OK = 0,
  VORN_REG_NOMATCH = 1,
  /// The handle holds no compiled expression.
  VORN_REG_BADPAT = 2,
  VORN_REG_ECOLLATE = 3,
  VORN_REG_ECTYPE = 4,
  VORN_REG_EESCAPE = 5,
  VORN_REG_ESUBREG = 6,
  VORN_REG_EBRACK = 7,
  VORN_REG_EPAREN = 8,
  VORN_REG_EBRACE = 9,
  VORN_REG_BADBR = 10,
  VORN_REG_ERANGE = 11,
  /// The pattern is too large or too deeply nested, or a match needs too much backtracking.
  VORN_REG_ESPACE = 12,
  VORN_REG_BADRPT = 13,
  /// The pattern, or an alternative in it, is empty.
  VORN_REG_EEMPTY = 14,
  VORN_REG_EARGUMENT = 16,
};

struct vorn_regprog;

struct vorn_regex_t {
  vorn_regex_t();
  ~vorn_regex_t();

  size_t NumGroups = 0;
  const char* PatternEnd = nullptr;
  /// Null unless the last compilation succeeded.
  std::unique_ptr<vorn_regprog> Program;
};

/// The offsets at which a match starts and ends; both are -1 for a group that took no part.
struct vorn_regmatch_t {
  int64_t rm_so = -1;
  int64_t rm_eo = -1;
};

RegexStatus vorn_regcomp(vorn_regex_t* Handle, const char* Pattern, unsigned Flags);

/// Finds the longest of the leftmost matches, and puts it and then its groups into the NumMatches
/// elements of Matches.
RegexStatus vorn_regexec(const vorn_regex_t* Handle, const char* Text, size_t NumMatches,
                         vorn_regmatch_t* Matches, unsigned Flags);

/// Releases the compiled expression, if there is one.
void vorn_regfree(vorn_regex_t* Handle);

/// Copies as much of Source as fits into Size bytes together with a NUL. Returns the whole length
/// of Source, so a result of Size or more means that the copy was cut short.
size_t vorn_strlcpy(char* Destination, const char* Source, size_t Size);

} // namespace vorn
