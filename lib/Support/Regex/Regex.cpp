// The class through which the program uses the regular-expression engine.

#include "vorn/Support/Regex.h"

#include "Engine.h"
#include "Scanner.h"

namespace vorn {

// Compiles a pattern once and then matches texts against it, keeping the last error in Status. The
// end of the pattern is handed over explicitly, so it needs no terminating NUL. Matching passes
// the bounds of the text in through the first group and reads the groups back from the same array.
Regex::Regex(StringRef Pattern, unsigned Flags) : Handle(std::make_unique<vorn_regex_t>()) {
  unsigned CompileFlags = VORN_REG_PATTERN_END;
  if (!(Flags & BasicRegex))
    CompileFlags |= VORN_REG_EXTENDED;
  if (Flags & IgnoreCase)
    CompileFlags |= VORN_REG_ICASE;
  if (Flags & Newline)
    CompileFlags |= VORN_REG_NEWLINE;
  Handle->PatternEnd = Pattern.data() + Pattern.size();
  Status = vorn_regcomp(Handle.get(), Pattern.data(), CompileFlags);
}

Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

bool Regex::match(StringRef Text, SmallVectorImpl<StringRef>* Matches) {
  assert(Handle && "the expression has been moved away");
  const size_t NumWanted = Matches ? Handle->NumGroups + 1 : 0;
  // One entry is needed even if no groups are wanted, because Groups[0] carries the range of the
  // text.
  SmallVector<vorn_regmatch_t, 8> Groups(std::max<size_t>(NumWanted, 1));
  Groups[0] = {0, static_cast<int64_t>(Text.size())};

  const RegexStatus Result =
      vorn_regexec(Handle.get(), Text.data(), NumWanted, Groups.data(), VORN_REG_TEXT_RANGE);
  if (Result != VORN_REG_OK) {
    // A text that does not match is no error and leaves Status alone.
    if (Result != VORN_REG_NOMATCH)
      Status = Result;
    GaveUp |= Result == VORN_REG_ESPACE;
    return false;
  }

  if (Matches) {
    Matches->clear();
    // An unset group becomes an empty StringRef, so that indices still equal group numbers.
    for (const auto [Start, End] : Groups)
      Matches->push_back(Start < 0 ? StringRef() : Text.slice(Start, End));
  }
  return true;
}

std::vector<std::string> Regex::getPrefixes() const {
  // Program is null after a failed compilation, and findPrefixes is meant for anchored programs.
  if (!Handle->Program || !Handle->Program->IsAnchored)
    return {""};
  return regex::Scanner::findPrefixes(*Handle->Program);
}

} // namespace vorn
