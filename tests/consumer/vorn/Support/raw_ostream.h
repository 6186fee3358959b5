// The streams that generated code writes to.

#pragma once

#include <iostream>
#include <streambuf>
#include <string>

namespace vorn {

using raw_ostream = std::ostream;

namespace detail {

/// Appends every character to a string that lives elsewhere.
class StringAppender : public std::streambuf {
public:
  explicit StringAppender(std::string& Text) : Text(Text) {}

protected:
  int_type overflow(int_type C) override {
    if (!traits_type::eq_int_type(C, traits_type::eof()))
      Text.push_back(traits_type::to_char_type(C));
    return traits_type::not_eof(C);
  }
  std::streamsize xsputn(const char* Data, std::streamsize Size) override {
    Text.append(Data, Size);
    return Size;
  }

  std::string& Text;
};

} // namespace detail

/// Writes into the string that it is bound to, at once; `str()` is that string.
class raw_string_ostream : private detail::StringAppender, public raw_ostream {
public:
  explicit raw_string_ostream(std::string& Text) : StringAppender(Text), raw_ostream(this) {}
  std::string& str() { return Text; }
};

inline raw_ostream& errs() { return std::cerr; }

} // namespace vorn
