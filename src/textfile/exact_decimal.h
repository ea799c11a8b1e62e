// ExactDecimalValue: the correctly rounded double of a decimal number in
// integer arithmetic alone, for a build without a C library's strtod (the
// DOS edition's DecimalValue, decimal_value_exact.cpp).
//
// The number digits x 10^power is formed exactly as a big integer, or, for
// a negative power, divided by 10^-power to 64 bits of quotient and a
// remainder; the 64 bits are then rounded once to the double's 53 (fewer
// for a subnormal), to nearest, ties to even, the remainder breaking a tie.
// No floating-point operation rounds on the way, so an x87 unit's extended
// precision changes nothing.
#pragma once

#include <string_view>

namespace nodebell {

// The contract of DecimalValue (decimal_value.h): `digits` one to eighteen
// decimal digits, `power` any; infinity beyond the largest double, 0 below
// half the smallest.
double ExactDecimalValue(std::string_view digits, long power);

}  // namespace nodebell
