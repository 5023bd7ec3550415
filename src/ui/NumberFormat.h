#pragma once
// The amount texts of the number widgets (UINumberText, UIText, UITweenNumber), as pure
// functions. Invariant conventions whatever the device's locale: "," groups thousands, "." is the
// decimal point. Rounding to a fixed number of decimals (the whole-number form of the compact
// texts, the "0.0" and "0.00" counts) rounds ties away from zero on the double's exact value:
// 2.5 -> "3", 0.125 -> "0.13", but 2.675 (stored as 2.67499...) -> "2.67".
#include <cstdint>
#include <string>

namespace rk::NumberFormat {

// Powers of ten past 10^9 do not fit the 32-bit factor the compact forms truncate with, so
// decimal counts and digit budgets above this are treated as this.
inline constexpr int kMaxDecimalDigits = 9;

// Decimal digits, a minus sign for negatives, no separators.
std::string Plain(int64_t num);
// Groups of three from the right: 1234567 -> "1,234,567", -4500 -> "-4,500", 0 -> "0".
std::string Thousands(int64_t num);
// Compact form with K/M/B/T and a fixed count of kept decimals, truncated not rounded:
// 1234567, 2 -> "1.23M"; 1999, 2 -> "1.99K"; 999999, 0 -> "1000K"; below 1000 the plain integer.
// A negative count keeps every digit of the double.
std::string WithUnit(int64_t num, int decimalDigits);
// Compact form with a budget of significant digits: 12345678, 3 -> "12.3M"; 123456789, 3 ->
// "123M". A budget of 0 or less keeps every digit of the double.
std::string WithMaxDigits(int64_t num, int maxDigits);

// The shortest fixed-point text that reads back as the same double: 1.23 -> "1.23", 1e6 ->
// "1000000".
std::string RoundTrip(double value);
// `value` with exactly `decimals` decimals (a negative count is 0), ties away from zero; a value
// that rounds to zero has no minus sign. NaN and infinities read "NaN", "Infinity", "-Infinity".
std::string Fixed(double value, int decimals);

}  // namespace rk::NumberFormat
