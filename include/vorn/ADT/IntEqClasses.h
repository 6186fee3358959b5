// Equivalence classes over the integers from 0 to N - 1.

#pragma once

#include "vorn/ADT/SmallVector.h"

#include <cassert>

namespace vorn {

/// Classes are built with grow and join; then compress numbers them, and they can only be read.
class IntEqClasses {
public:
  explicit IntEqClasses(unsigned N = 0) { grow(N); }

  /// Adds the integers below N, each in a class of its own.
  void grow(unsigned N);
  /// Unites the classes of A and B and returns the leader.
  unsigned join(unsigned A, unsigned B);
  /// The smallest member of the class of A.
  unsigned findLeader(unsigned A) const;

  /// Numbers the classes from 0 in the order of their leaders.
  void compress();
  /// 0 before compress.
  unsigned getNumClasses() const { return NumClasses; }
  /// The number of the class of A.
  unsigned operator[](unsigned A) const {
    assert(NumClasses && "operator[] called before compress()");
    return Links[A];
  }

private:
  /// For each integer a smaller member of its class, or itself if it leads; after compress, the
  /// number of its class.
  SmallVector<unsigned, 8> Links;
  unsigned NumClasses = 0;
};

} // namespace vorn
