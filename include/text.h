// Text: the byte strings that every part of Nodebell passes around.
//
// A text is a counted string of bytes in code page 437, with no terminator
// and no encoding of its own: a command-line word, a line of a text file, the
// caller name, a path. std::string holds it; nothing assumes UTF-8 or treats
// NUL specially.
#pragma once

#include <string>
#include <string_view>

namespace nodebell {

using Text = std::string;

// Letter-case folding touches only the ASCII letters; bytes of 128 and above
// are never changed.
inline char FoldToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}
inline char FoldToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}
inline Text UpperCased(std::string_view text) {
  Text folded(text);
  for (char& c : folded) c = FoldToUpper(c);
  return folded;
}
inline Text LowerCased(std::string_view text) {
  Text folded(text);
  for (char& c : folded) c = FoldToLower(c);
  return folded;
}

}  // namespace nodebell
