// The ways of turning a Twine into text.

#include "vorn/ADT/Twine.h"

#include "vorn/ADT/SmallString.h"
#include "vorn/Support/raw_ostream.h"

namespace vorn {

// A Twine is a tree of Child pieces whose text is rendered on request: print writes Left, then
// Right, going down into subtrees, and toVector, toStringRef and str collect that output. The two
// StringRef forms skip the copy when one piece already holds suitable text, so their result may
// point either into Buffer or at the original text.
std::string Twine::str() const {
  SmallString<256> Buffer;
  return toStringRef(Buffer).str();
}

void Twine::toVector(SmallVectorImpl<char>& Out) const {
  raw_svector_ostream OS(Out);
  print(OS);
}

StringRef Twine::toStringRef(SmallVectorImpl<char>& Buffer) const {
  if (isSingleStringRef())
    return getSingleStringRef();
  toVector(Buffer);
  return StringRef(Buffer.data(), Buffer.size());
}

StringRef Twine::toNullTerminatedStringRef(SmallVectorImpl<char>& Buffer) const {
  if (Left.Kind == TerminatedText && Right.Kind == Empty)
    return Left.asText();
  toVector(Buffer);
  // Pushing and popping leaves the terminator just past the end, outside the returned size.
  Buffer.push_back('\0');
  Buffer.pop_back();
  return StringRef(Buffer.data(), Buffer.size());
}

void Twine::print(raw_ostream& OS) const {
  printOneChild(OS, Left);
  printOneChild(OS, Right);
}

void Twine::printOneChild(raw_ostream& OS, const Child& Piece) {
  switch (Piece.Kind) {
    case Null:
    case Empty:
      break;
    case Subtree:
      static_cast<const Twine*>(Piece.Pointer)->print(OS);
      break;
    case TerminatedText:
    case PlainText:
      OS << Piece.asText();
      break;
    case Character:
      OS << static_cast<char>(Piece.Value);
      break;
    case UnsignedDecimal:
      OS << Piece.Value;
      break;
    case SignedDecimal:
      OS << static_cast<int64_t>(Piece.Value);
      break;
    case Hexadecimal:
      OS.write_hex(Piece.Value);
      break;
  }
}

} // namespace vorn
