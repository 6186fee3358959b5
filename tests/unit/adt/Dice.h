// Seeded random choices, for tests that compare with an oracle.

#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

class Dice {
public:
  /// A number from 0 to Bound - 1.
  unsigned below(size_t Bound) { return static_cast<unsigned>(Engine() % Bound); }
  bool oneIn(size_t Odds) { return below(Odds) == 0; }

  std::string text(std::string_view Alphabet, size_t MaxLength) {
    std::string Text(below(MaxLength + 1), ' ');
    for (char& C : Text)
      C = Alphabet[below(Alphabet.size())];
    return Text;
  }

private:
  std::mt19937 Engine{20240229};
};
