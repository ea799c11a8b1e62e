// TextToNumber: the conversion of text to a number that the integer item
// reader and the quiet-hours windows share.
#pragma once

#include <string_view>

#include "run_error.h"

namespace nodebell {

// Converts the start of `text` (at most its first 255 bytes) to a 64-bit
// real:
//   - leading blanks, TABs and LFs are passed over;
//   - &H starts a hexadecimal number, &O or & an octal one; a value that fits
//     in 16 bits reads as a signed 16-bit integer (&HFFFF is -1), one that
//     fits in 32 bits as a signed 32-bit integer; more raises 6 "Overflow";
//   - otherwise a decimal number: sign, digits, point, exponent letter E or D
//     with its own sign and digits; blanks, TABs, CRs and LFs are passed over
//     wherever they stand; 18 significant digits are used and further ones
//     only scale the value, which is the double nearest to those digits;
//   - the number ends at the first byte that cannot continue it; no digits
//     give 0;
//   - a type mark after the number is consumed: ! and # change nothing; %
//     raises 13 "Type mismatch" unless the number is a whole number of digits
//     in -32,768..32,767, & unless it is one in the signed 32-bit range;
//   - a value beyond the range of the 64-bit real raises 6 "Overflow".
//
// Its errors are raised at `where`, the place that asked for the number.
double TextToNumber(std::string_view text, SourceLocation where = SourceLocation::current());

}  // namespace nodebell
