/*
 * Hands the conversion to the integer arithmetic of ExactDecimalValue, arguments unchanged.
 */
#include "textfile/decimal_value.h"
#include "textfile/exact_decimal.h"

namespace nodebell {

double DecimalValue(std::string_view digits, long power) {
  return ExactDecimalValue(digits, power);
}

}  // namespace nodebell
