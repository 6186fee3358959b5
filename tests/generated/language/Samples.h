// The strings that go into the generated matcher and tables, and must come out again.

#pragma once

#include <set>
#include <string>
#include <vector>

/// Distinct strings that hold whatever could break a literal or a comment. Each such character is
/// alone in a switch, in a test of one character and inside a longer run.
inline std::vector<std::string> makeSamples() {
  std::set<std::string> Samples = {"", "load", "lock", "block", "unlock", "*/", ")\"", "\\n"};
  for (char C : std::string("'\"\\\n\r\t )?7\x01\x7f\x80\xff")) {
    Samples.insert({C});
    Samples.insert({C, C});
    Samples.insert({C, '1', C, 'n', C});
  }
  return {Samples.begin(), Samples.end()};
}
