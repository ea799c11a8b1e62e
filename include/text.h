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

// A blank: a space or a tab, the bytes that part the words of a command
// line.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A text from a file, the command line or the host as a report or a message
// on standard error shows it, so that no byte of it reaches the terminal as
// a control: the bytes 20h-7Eh as they are, the double quote too; every
// other byte as a C-style escape: \t, \n, \r, and \xHH (two lower-case hex
// digits) for the rest. A backslash is doubled where it would read as the
// start of one of those escapes (before t, n, r, x, another backslash or a
// byte shown as an escape), so that a name holding a backslash and a t never
// reads like one holding a tab; elsewhere (C:\BBS\NODE1) it stays as it is.
inline Text EscapeText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  Text shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const char next = i + 1 < text.size() ? text[i + 1] : ' ';
    const auto nextByte = static_cast<unsigned char>(next);
    if (c == '\\' && (std::string_view("\\tnrx").find(next) != std::string_view::npos ||
                      nextByte < 0x20 || nextByte > 0x7E)) {
      shown += "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7E) {
      shown.push_back(c);
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\r') {
      shown += "\\r";
    } else {
      shown += "\\x";
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0x0F]);
    }
  }
  return shown;
}

// EscapeText between double quotes. Appended piece by piece: GCC 12 at -O2
// with _FORTIFY_SOURCE takes a literal + std::string&& for an overlapping
// memcpy (-Wrestrict, GCC bug 105651), a false warning.
inline Text Quoted(std::string_view text) {
  Text quoted = "\"";
  quoted += EscapeText(text);
  quoted += '"';
  return quoted;
}

}  // namespace nodebell
