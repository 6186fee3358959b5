// The lexer of the Rundel language. It carries out `include` itself, so the parser sees a single
// stream of tokens.

#pragma once

#include "vorn/ADT/StringRef.h"
#include "vorn/Support/SourceMgr.h"

#include <cassert>
#include <cstdint>
#include <map>
#include <string>

namespace vorn {

namespace rntok {

// clang-format off
enum TokKind {
  Eof,
  Error, ///< A lexical error, already reported.

  // Punctuation.
  minus, plus, lsquare, rsquare, lbrace, rbrace, lparen, rparen, less, greater,
  colon, semi, comma, period, equal, question, paste,

  // Keywords.
  Bit, Bits, Class, Code, Dag, Def, Foreach, Defm, Field, In, Int, Let, List, MultiClass, String,

  // Bang operators.
  BangCon, BangAdd, BangAnd, BangSra, BangSrl, BangShl, BangListConcat, BangStrConcat,
  BangCast, BangSubst, BangForeach, BangHead, BangTail, BangEmpty, BangIf, BangEq,

  // Tokens that carry a value.
  IntVal, BinaryIntVal, Id, StrVal, VarName, CodeFragment,
};
// clang-format on

inline bool isBangOperator(TokKind Kind) { return Kind >= BangCon && Kind <= BangEq; }

} // namespace rntok

/// Turns the main buffer of a source manager, and the files it includes, into tokens.
class RNLexer {
public:
  /// The path under which each included file was found, and where it was asked for.
  using DependencyMap = std::map<std::string, SMLoc>;

  /// There is no current token until the first call of Lex().
  explicit RNLexer(SourceMgr& Sources);

  /// Moves on to the next token and returns its kind.
  rntok::TokKind Lex() { return CurCode = LexToken(); }

  rntok::TokKind getCode() const { return CurCode; }
  SMLoc getLoc() const { return SMLoc::fromPointer(TokStart); }

  /// The text of the current token. It stays valid as long as the source buffers do, except that
  /// of a string literal, which the next string literal replaces.
  StringRef getCurStrVal() const {
    assert(CurCode >= rntok::Id && "This token doesn't have a string value");
    return CurText;
  }

  int64_t getCurIntVal() const {
    assert(CurCode == rntok::IntVal && "This token isn't an integer");
    return CurInt;
  }

  /// The digits of a binary literal, the most significant first. There may be any number of them.
  StringRef getCurBinaryIntVal() const {
    assert(CurCode == rntok::BinaryIntVal && "This token isn't a binary integer");
    return CurText;
  }

  const DependencyMap& getDependencies() const { return Dependencies; }

private:
  rntok::TokKind LexToken();
  /// Carries out the include directive just scanned, and any that follow it, and returns the
  /// token after them.
  rntok::TokKind lexDirectives();
  /// The next token as it is written: the word `include` is an identifier here.
  rntok::TokKind scanToken();
  /// Enters the file that the token just scanned names. Returns true on failure.
  bool LexInclude(rntok::TokKind NameKind);

  // Each of these starts just after the first character of its token.
  rntok::TokKind LexIdentifier();
  rntok::TokKind LexNumber();
  rntok::TokKind LexString();
  rntok::TokKind LexVarName();
  rntok::TokKind LexBracket();
  rntok::TokKind LexExclaim();
  void skipLineComment();
  /// Returns true if the comment is never closed.
  bool SkipCComment();

  /// The next byte, or EOF at the end of the main file. At the end of an included file, reading
  /// goes on in the includer.
  int getNextChar() {
    return CurPtr != BufferEnd ? static_cast<unsigned char>(*CurPtr++) : leaveIncludedFiles();
  }
  int leaveIncludedFiles();
  void switchToBuffer(unsigned Id);

  SourceMgr& Sources;
  unsigned CurBuffer = 0;
  const char* CurPtr = nullptr;
  /// Points at the NUL that ends the current buffer, which makes looking ahead safe.
  const char* BufferEnd = nullptr;

  const char* TokStart = nullptr;
  rntok::TokKind CurCode = rntok::Eof;
  StringRef CurText;
  int64_t CurInt = 0;
  /// The last string literal with its escapes replaced.
  std::string Unescaped;

  DependencyMap Dependencies;
};

} // namespace vorn
