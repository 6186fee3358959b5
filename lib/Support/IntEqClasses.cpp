// Union-find in which every link points to a smaller integer.

#include "vorn/ADT/IntEqClasses.h"

#include <utility>

namespace vorn {

void IntEqClasses::grow(unsigned N) {
  assert(NumClasses == 0 && "grow() called after compress().");
  Links.reserve(N);
  while (Links.size() < N)
    Links.push_back(static_cast<unsigned>(Links.size()));
}

unsigned IntEqClasses::join(unsigned A, unsigned B) {
  assert(NumClasses == 0 && "join() called after compress().");
  // Climb both chains at once, always on the side whose link is greater, and redirect that link to
  // the smaller one. This shortens the chains, and in the end redirects the greater leader.
  while (Links[A] != Links[B]) {
    if (Links[A] < Links[B])
      std::swap(A, B);
    A = std::exchange(Links[A], Links[B]);
  }
  return findLeader(A);
}

unsigned IntEqClasses::findLeader(unsigned A) const {
  assert(NumClasses == 0 && "findLeader() called after compress().");
  while (Links[A] != A)
    A = Links[A];
  return A;
}

void IntEqClasses::compress() {
  if (NumClasses != 0)
    return;
  // Links point backwards, so their targets have been converted already.
  for (unsigned I = 0; I != Links.size(); ++I)
    Links[I] = Links[I] == I ? NumClasses++ : Links[Links[I]];
}

} // namespace vorn
