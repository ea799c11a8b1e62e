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
// Appends the decimal digits of `value`, at least `width` of them with
// leading zeros, as printf's "%0*d" writes them (a minus sign counts
// towards the width).
inline void AppendZeroPadded(Text& text, int value, int width) {
  const bool negative = value < 0;
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) text.push_back('-');
  for (int i = count + (negative ? 1 : 0); i < width; ++i) text.push_back('0');
  while (count > 0) text.push_back(digits[--count]);
}
inline Text LowerCased(std::string_view text) {
  Text folded(text);
  for (char& c : folded) c = FoldToLower(c);
  return folded;
}

}  // namespace nodebell
