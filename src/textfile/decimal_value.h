// DecimalValue: the correctly rounded double of a decimal number, the one
// conversion of text to a number that plain double arithmetic cannot do.
//
// Two sibling sources, of which a build takes one: the C library's strtod
// (decimal_value.cpp), and the conversion in integer arithmetic of
// exact_decimal.h for the DOS edition, which has no C library
// (decimal_value_exact.cpp). Both give the double nearest to the number,
// ties to even, as IEEE 754 asks.
#pragma once

#include <string_view>

namespace nodebell {

// The double nearest to `digits` (one to eighteen decimal digits, the first
// not 0) times ten to the power `power`; infinity where that lies beyond the
// largest double, 0 where it lies below half the smallest.
double DecimalValue(std::string_view digits, long power);

}  // namespace nodebell
