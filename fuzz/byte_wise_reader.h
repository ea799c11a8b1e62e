// The reading rules of text files, one byte at a time: a second reading,
// plain and slow, that the fuzz targets hold the text reader to.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "run_error.h"
#include "text.h"
#include "textfile/text_reader.h"
#include "textfile/text_to_number.h"

namespace nodebell::fuzzing {

constexpr int kEnd = -1;
constexpr int kNul = 0x00;
constexpr int kLf = 0x0A;
constexpr int kCr = 0x0D;
constexpr int kBlank = 0x20;
constexpr int kComma = 0x2C;

enum class Op { kLine, kInteger, kEndTest };

struct Outcome {
  int error = 0;
  Text line;
  std::int16_t integer = 0;
  bool atEnd = false;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

struct LongLine {};

// The reading rules, one byte at a time, on the bytes before the first
// Ctrl-Z; `position` is the next unread byte.
class ByteWiseReader {
 public:
  explicit ByteWiseReader(std::string_view file) : data_(file.substr(0, file.find('\x1A'))) {}

  std::size_t position() const { return position_; }
  std::size_t end() const { return data_.size(); }

  Outcome Run(Op op) {
    Outcome outcome;
    try {
      switch (op) {
        case Op::kLine: outcome.line = Line(); break;
        case Op::kInteger: outcome.integer = Integer(); break;
        case Op::kEndTest: outcome.atEnd = AtEnd(); break;
      }
    } catch (const RunError& error) {
      outcome.error = error.number();
    } catch (const LongLine&) {
      outcome.error = kOutOfStringSpace;
    }
    return outcome;
  }

  // The operations themselves, raising what the reader raises; a line or
  // field past the longest line throws LongLine.
  Text Line() {
    int byte = Take();
    if (byte == kEnd) RaiseError(kInputPastEndOfFile);
    Text line;
    bool afterLf = false;
    for (; byte != kEnd; byte = Take()) {
      if (byte == kCr && !afterLf) {
        TakeLfAfterCr();
        break;
      }
      if (byte == kNul) continue;
      Append(line, byte);
      afterLf = byte == kLf;
    }
    return line;
  }

  std::int16_t Integer() {
    int byte = Take();
    while (byte == kBlank) byte = Take();
    if (byte == kEnd) RaiseError(kInputPastEndOfFile);
    Text field;
    bool afterLf = false;
    for (; byte != kEnd && byte != kBlank && byte != kComma; byte = Take()) {
      if (byte == kCr) {
        if (!afterLf) break;
        afterLf = false;  // dropped
      } else if (byte != kNul) {
        Append(field, byte);
        afterLf = byte == kLf;
      }
    }
    if (byte == kCr) {
      TakeLfAfterCr();
    } else if (byte == kBlank) {
      int next = Take();
      while (next == kBlank) next = Take();
      if (next == kCr) {
        TakeLfAfterCr();
      } else if (next != kComma && next != kEnd) {
        PutBack();
      }
    }
    const double value = std::nearbyint(TextToNumber(field));
    if (!(value >= -32768.0 && value <= 32767.0)) RaiseError(kOverflow);
    return static_cast<std::int16_t>(value);
  }

  bool AtEnd() const { return position_ >= data_.size(); }

 private:
  int Take() {
    if (position_ >= data_.size()) return kEnd;
    return static_cast<unsigned char>(data_[position_++]);
  }
  void PutBack() { --position_; }
  static void Append(Text& text, int byte) {
    if (text.size() >= kLongestLine) throw LongLine{};
    text.push_back(static_cast<char>(byte));
  }
  // After a CR that ends something: an LF goes with it, another byte stays.
  void TakeLfAfterCr() {
    const int next = Take();
    if (next != kLf && next != kEnd) PutBack();
  }

  std::string_view data_;
  std::size_t position_ = 0;
};

}  // namespace nodebell::fuzzing
