// A flat table of terminated sequences in which a sequence shares the storage of any other that
// ends with it.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <iterator>
#include <map>

namespace vorn {

/// The default order of elements: their own, except that characters count as unsigned bytes.
struct ElementLess {
  bool operator()(char A, char B) const {
    return static_cast<unsigned char>(A) < static_cast<unsigned char>(B);
  }
  template <typename T>
  bool operator()(const T& A, const T& B) const {
    return A < B;
  }
};

/// Collects sequences with add(), fixes their offsets with layout(), and is then read with get(),
/// size() and emit().
template <typename SeqT, typename Less = ElementLess>
class SequenceToOffsetTable {
public:
  void add(const SeqT& Seq) {
    assert(!LaidOut && "Cannot call add() after layout()");
    auto Next = Seqs.lower_bound(Seq);
    if (Next != Seqs.end() && isSuffix(Seq, Next->first))
      return;
    auto Added = Seqs.emplace_hint(Next, Seq, 0);
    if (Added != Seqs.begin() && isSuffix(std::prev(Added)->first, Seq))
      Seqs.erase(std::prev(Added));
  }

  bool empty() const { return Seqs.empty(); }

  void layout() {
    assert(!LaidOut && "Can only call layout() once");
    for (auto& [Seq, Offset] : Seqs) {
      Offset = Entries;
      Entries += Seq.size() + 1;
    }
    LaidOut = true;
  }

  /// The number of entries, terminators included.
  unsigned size() const {
    assert(LaidOut && "Call layout() before size()");
    return Entries;
  }

  /// The offset of `Seq`, which must be a suffix of an added sequence.
  unsigned get(const SeqT& Seq) const {
    assert(LaidOut && "Call layout() before get()");
    auto Holder = Seqs.lower_bound(Seq);
    assert(Holder != Seqs.end() && isSuffix(Seq, Holder->first) &&
           "get() called with sequence that wasn't added first");
    return Holder->second + (Holder->first.size() - Seq.size());
  }

  /// Writes the body of an array initializer, calling `Print(OS, Element)` for each element.
  template <typename Printer>
  void emit(raw_ostream& OS, Printer Print, StringRef Terminator = "0") const {
    assert(LaidOut && "Call layout() before emit()");
    for (const auto& [Seq, Offset] : Seqs) {
      OS << "  /* " << Offset << " */ ";
      for (const auto& Element : Seq) {
        Print(OS, Element);
        OS << ", ";
      }
      OS << Terminator << ",\n";
    }
  }

private:
  /// Compares from the end, so that a sequence sorts right before those that end with it.
  struct SeqLess {
    bool operator()(const SeqT& A, const SeqT& B) const {
      return std::lexicographical_compare(A.rbegin(), A.rend(), B.rbegin(), B.rend(), Less());
    }
  };

  static bool isSuffix(const SeqT& A, const SeqT& B) {
    return A.size() <= B.size() && std::equal(A.rbegin(), A.rend(), B.rbegin());
  }

  /// The kept sequences and their offsets. None is a suffix of another.
  std::map<SeqT, unsigned, SeqLess> Seqs;
  unsigned Entries = 0;
  bool LaidOut = false;
};

/// Prints an element of a character table: a character constant if visible, else a number.
inline void printChar(raw_ostream& OS, char C) {
  const unsigned Byte = static_cast<unsigned char>(C);
  if (!std::isgraph(Byte))
    OS << Byte;
  else if (C == '\\' || C == '\'')
    OS << "'\\" << C << '\'';
  else
    OS << '\'' << C << '\'';
}

} // namespace vorn
