/*
 * Turns 64-bit amounts and doubles into display text, independent of the locale because the digits
 * come from to_chars. The compact forms pick a unit from the size of the number and divide by it
 * in double precision. They then either round to a whole number through Fixed, or cut digits with
 * Truncate and print the result with RoundTrip. The unit is settled before any rounding, so a
 * number just below the next unit keeps the smaller one.
 */
#include "ui/NumberFormat.h"

#include <array>
#include <charconv>
#include <cmath>

namespace rk::NumberFormat {

namespace {

struct Unit {
    const char* suffix;
    int64_t divisor;
};

// The first rule that holds; nullptr for numbers that stay plain (below 1000, negatives too).
const Unit* UnitOf(int64_t num) {
    // Static, so the pointers handed out stay valid after the return.
    static constexpr Unit kT{"T", 1'000'000'000'000}, kB{"B", 1'000'000'000}, kM{"M", 1'000'000},
        kK{"K", 1000};
    // Largest divisor first: 5,000,000 passes the thousands test too and would otherwise read
    // 5000K.
    if (num >= kT.divisor) return &kT;
    if (num >= kB.divisor) return &kB;
    if (num >= kM.divisor) return &kM;
    if (num < 1000) return nullptr;
    return &kK;
}

// Exponents past the cap give 10^9; zero and negative ones give 1.
int32_t PowerOfTen(int exponent) {
    int32_t p = 1;
    for (int i = 0; i < exponent && i < kMaxDecimalDigits; ++i) p *= 10;
    return p;
}

// value × p truncated toward zero as a 64-bit integer, then divided back, in double precision.
double Truncate(double value, int32_t p) {
    // 1.234567 with p = 100 goes to 123.4567, 123, 1.23. The cast cannot overflow for the callers
    // here: a quotient in T stays below 9.3 million, and times 10^9 that still fits 64 bits.
    return static_cast<double>(static_cast<int64_t>(value * p)) / p;
}

}  // namespace

std::string Plain(int64_t num) {
    std::array<char, 24> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), num);
    // to_chars writes no terminator, so the end pointer sets the length.
    return std::string(buf.data(), r.ptr);
}

std::string Thousands(int64_t num) {
    // The magnitude as unsigned, so the most negative number has one too.
    uint64_t magnitude = num < 0 ? 0 - static_cast<uint64_t>(num) : static_cast<uint64_t>(num);
    std::array<char, 24> digits{};
    auto r = std::to_chars(digits.data(), digits.data() + digits.size(), magnitude);
    const int n = static_cast<int>(r.ptr - digits.data());
    std::string out;
    out.reserve(static_cast<size_t>(n + n / 3 + 1));
    if (num < 0) out.push_back('-');
    for (int i = 0; i < n; ++i) {
        // A comma goes in where a multiple of three digits remains: for 1234567 before i = 1 and i
        // = 4. The i > 0 test keeps 123456 from starting with one.
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[static_cast<size_t>(i)]);
    }
    return out;
}

std::string RoundTrip(double value) {
    if (!std::isfinite(value)) return Fixed(value, 0);
    std::array<char, 400> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::fixed);
    return std::string(buf.data(), r.ptr);
}

std::string Fixed(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    if (decimals < 0) decimals = 0;
    // The exact expansion (a double has at most 1074 fractional digits), so the digit after the
    // last kept one is the true one and a tie is seen as a tie.
    static constexpr int kExact = 1080;
    std::array<char, 330 + kExact> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                           std::chars_format::fixed, kExact);
    std::string digits(buf.data(), r.ptr);
    const size_t point = digits.find('.');
    std::string kept = digits.substr(0, point);
    std::string frac = digits.substr(point + 1);
    // Integer and decimal digits sit together without the point, so a carry can run from one into
    // the other.
    kept += frac.substr(0, static_cast<size_t>(decimals));
    const bool roundUp =
        static_cast<size_t>(decimals) < frac.size() && frac[static_cast<size_t>(decimals)] >= '5';
    if (roundUp) {
        // 9.99 to one decimal: kept is "99", the carry makes it "00", then "100", which reads
        // "10.0".
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<size_t>(i)] == '9') kept[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
            ++kept[static_cast<size_t>(i)];
        else
            kept.insert(kept.begin(), '1');
    }
    // Taken after the carry, which may have added an integer digit.
    const size_t intLen = kept.size() - static_cast<size_t>(decimals);
    std::string out;
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero) out.push_back('-');
    out.append(kept, 0, intLen);
    if (decimals > 0) {
        out.push_back('.');
        out.append(kept, intLen, std::string::npos);
    }
    return out;
}

std::string WithUnit(int64_t num, int decimalDigits) {
    const Unit* unit = UnitOf(num);
    if (!unit) return Plain(num);
    const int64_t rest = num % unit->divisor;
    double value = static_cast<double>(num) / static_cast<double>(unit->divisor);
    // This path rounds instead of truncating: 1999 with 0 decimals gives "2K".
    if (decimalDigits == 0 || rest == 0) return Fixed(value, 0) + unit->suffix;
    if (decimalDigits > 0) value = Truncate(value, PowerOfTen(decimalDigits));
    return RoundTrip(value) + unit->suffix;
}

std::string WithMaxDigits(int64_t num, int maxDigits) {
    const Unit* unit = UnitOf(num);
    if (!unit) return Plain(num);
    const int64_t rest = num % unit->divisor;
    double value = static_cast<double>(num) / static_cast<double>(unit->divisor);
    if (rest == 0) return Fixed(value, 0) + unit->suffix;
    if (maxDigits <= 0) return RoundTrip(value) + unit->suffix;
    // The rounded whole part decides how much of the budget is left: 12345678 with 3 gives "12",
    // so one decimal is kept.
    std::string head = Fixed(value, 0);
    const int headLen = static_cast<int>(head.size());
    if (headLen >= maxDigits) return head + unit->suffix;
    value = Truncate(value, PowerOfTen(maxDigits - headLen));
    return RoundTrip(value) + unit->suffix;
}

}  // namespace rk::NumberFormat
