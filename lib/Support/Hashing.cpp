// The hash of byte sequences: a formula for each class of lengths up to 64, and a running state for
// anything longer.

#include "vorn/ADT/Hashing.h"

#include <bit>
#include <utility>

namespace vorn {
namespace {

using std::rotr;
using Bytes = const uint8_t*;

// Hashes a byte sequence to 64 bits. Inputs of up to 64 bytes go to a formula chosen by length,
// whose reads from the front and the back may overlap, so no byte is missed and none outside the
// input is touched. Longer inputs pass through a seven-word state in 64-byte blocks, and the total
// length is mixed in at the end. Changing a constant, a rotation or the order of steps changes the
// hashes.
constexpr uint64_t C0 = 0xc3a5c85c97cb3127;
constexpr uint64_t C1 = 0xb492b66fbe98f273;
constexpr uint64_t C2 = 0x9ae16a3b2f90404f;
constexpr uint64_t C3 = 0xc949d7c7509e6557;
constexpr uint64_t CM = 0x9ddfea08eb382d69;
constexpr uint64_t Seed = 0xff51afd7ed558ccd;
constexpr size_t BlockSize = 64;

// Compilers turn these little-endian reads into single loads.
inline uint64_t fetch32(Bytes P) { return P[0] | P[1] << 8 | P[2] << 16 | uint32_t(P[3]) << 24; }
inline uint64_t fetch64(Bytes P) { return fetch32(P) | fetch32(P + 4) << 32; }

// The shift binds tighter than the xor: the top 17 bits are folded into the lowest 17, which
// multiplication alone would not let them reach.
constexpr uint64_t fold47(uint64_t X) { return X ^ X >> 47; }

constexpr uint64_t mix16(uint64_t Low, uint64_t High) {
  const uint64_t A = fold47((Low ^ High) * CM);
  return fold47((High ^ A) * CM) * CM;
}

// Indices 0, N / 2 and N - 1 cover every byte: 0, 0, 0 for one, 0, 1, 1 for two and 0, 1, 2 for
// three.
uint64_t hashUpTo3(Bytes P, uint64_t N) {
  const uint64_t Y = P[0] + (P[N >> 1] << 8);
  const uint64_t Z = N + (P[N - 1] << 2);
  return fold47(Y * C2 ^ Z * C3 ^ Seed) * C2;
}

// Needs at least four bytes. For N = 5 the reads cover bytes 0 to 3 and 1 to 4.
uint64_t hashUpTo8(Bytes P, uint64_t N) {
  return mix16(N + (fetch32(P) << 3), Seed ^ fetch32(P + N - 4));
}

uint64_t hashUpTo16(Bytes P, uint64_t N) {
  const uint64_t Tail = fetch64(P + N - 8);
  return mix16(Seed ^ fetch64(P), rotr(Tail + N, static_cast<int>(N))) ^ Tail;
}

// Reads the first and last 16 bytes, which for N = 17 share 15.
uint64_t hashUpTo32(Bytes P, uint64_t N) {
  const uint64_t A = fetch64(P) * C1;
  const uint64_t B = fetch64(P + 8);
  const uint64_t C = fetch64(P + N - 8) * C2;
  const uint64_t D = fetch64(P + N - 16) * C0;
  return mix16(rotr(A - B, 43) + rotr(C ^ Seed, 30) + D, A + rotr(B ^ C3, 20) - C + N + Seed);
}

/// Condenses Start and the last three words of the 32 bytes at P into two words.
std::pair<uint64_t, uint64_t> condenseHalf(Bytes P, uint64_t Start) {
  const uint64_t Last = fetch64(P + 24);
  const uint64_t Second = Start + fetch64(P + 8);
  const uint64_t Third = Second + fetch64(P + 16);
  return {Third + Last,
          rotr(Start + Last, 52) + rotr(Third, 31) + rotr(Start, 37) + rotr(Second, 7)};
}

// Takes the first and last 32 bytes; the first word of each half enters through Start.
uint64_t hashUpTo64(Bytes P, uint64_t N) {
  const auto [VF, VS] = condenseHalf(P, fetch64(P) + (N + fetch64(P + N - 16)) * C0);
  const auto [WF, WS] = condenseHalf(P + N - 32, fetch64(P + 16) + fetch64(P + N - 32));
  const uint64_t R = fold47((VF + WS) * C2 + (WF + VS) * C0);
  return fold47((Seed ^ R * C0) + VS) * C2;
}

uint64_t hash_short(Bytes P, size_t N) {
  if (N > 16)
    return N > 32 ? hashUpTo64(P, N) : hashUpTo32(P, N);
  if (N > 3)
    return N > 8 ? hashUpTo16(P, N) : hashUpTo8(P, N);
  return N > 0 ? hashUpTo3(P, N) : C2 ^ Seed;
}

/// Takes in a long input one block at a time.
class hash_state {
public:
  // The order matters: H4 takes the new H0, and mix32 updates its two words in place.
  void mix(Bytes Block) {
    H0 = rotr(H0 + H1 + H3 + fetch64(Block + 8), 37) * C1 ^ H6;
    H1 = rotr(H1 + H4 + fetch64(Block + 48), 42) * C1 + H3 + fetch64(Block + 40);
    H2 = rotr(H2 + H5, 33) * C1;
    H3 = H4 * C1;
    H4 = H0 + H5;
    mix32(Block, H3, H4);
    H5 = H2 + H6;
    H6 = H1 + fetch64(Block + 16);
    mix32(Block + 32, H5, H6);
    std::swap(H0, H2);
  }

  uint64_t finalize(uint64_t Length) const {
    return mix16(mix16(H3, H5) + fold47(H1) * C1 + H2, mix16(H4, H6) + fold47(Length) * C1 + H0);
  }

private:
  static void mix32(Bytes P, uint64_t& A, uint64_t& B) {
    const uint64_t Head = A + fetch64(P);
    const uint64_t Middle = Head + fetch64(P + 8) + fetch64(P + 16);
    const uint64_t Last = fetch64(P + 24);
    B = rotr(B + Head + Last, 21) + rotr(Middle, 44) + Head;
    A = Middle + Last;
  }

  // Members are initialized in declaration order, so H4 and H5 must stay ahead of H6.
  uint64_t H0 = 0;
  uint64_t H1 = Seed;
  uint64_t H2 = mix16(Seed, C1);
  uint64_t H3 = rotr(Seed ^ C1, 49);
  uint64_t H4 = Seed * C1;
  uint64_t H5 = fold47(Seed);
  uint64_t H6 = mix16(H4, H5);
};

} // namespace

hash_code hashBytes(const void* Data, size_t Size) {
  const auto Start = static_cast<Bytes>(Data);
  if (Size <= BlockSize)
    return hash_short(Start, Size);

  hash_state State;
  for (size_t Offset = 0; Offset + BlockSize <= Size; Offset += BlockSize)
    State.mix(Start + Offset);
  // A last, partial block is filled up with the bytes before it.
  if (Size % BlockSize != 0)
    State.mix(Start + Size - BlockSize);
  return State.finalize(Size);
}

} // namespace vorn
