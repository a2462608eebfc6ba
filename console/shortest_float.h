#pragma once

namespace wirepeek::TextForms {

// The shortest digits d1..dn that read back as `value`, a finite float
// above 0, and of those the nearest to it: writes them to `digits` (room for
// 9) and sets `exponent` so that the value is d1.d2..dn times 10^exponent.
// Returns n, or 0 where double precision cannot settle the choice (a
// candidate within rounding error of a bound or of a tie), which the caller
// then leaves to an exact conversion.
int ShortestDigits(float value, char* digits, int& exponent);

}  // namespace wirepeek::TextForms
