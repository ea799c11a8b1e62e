#include "textfile/decimal_value.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace nodebell {

// strtod on digits and an exponent alone gives the correctly rounded double
// and does not depend on the locale's decimal point.
double DecimalValue(std::string_view digits, long power) {
  char exponentText[32];
  std::snprintf(exponentText, sizeof exponentText, "e%ld", power);
  std::string number(digits);
  number += exponentText;
  return std::strtod(number.c_str(), nullptr);
}

}  // namespace nodebell
