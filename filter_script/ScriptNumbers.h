#pragma once

#include <cstdint>
#include <string_view>

// The two number forms of a filter script. Both skip leading white space (tab, LF, VT, FF, CR,
// space), take an optional "+" or "-" and stop at the first character that does not fit;
// whatever follows is ignored, and text that holds no number reads as 0.

// Decimal digits; values beyond the 32-bit signed range are held at its limits.
int32_t ReadScriptInteger(std::u16string_view text);

// Digits with an optional fraction after "." and an optional exponent (e or E, optional sign,
// digits), correctly rounded to double. "." is the separator whatever the process locale says;
// there is no hexadecimal, inf or nan. Magnitudes beyond double's range read as an infinity,
// those below its smallest subnormal as zero.
double ReadScriptDecimal(std::u16string_view text);

// Truncates toward zero; values beyond the 32-bit signed range (infinities included) are held
// at its limits, so no input is undefined.
int32_t TruncateToInt32(double value);
