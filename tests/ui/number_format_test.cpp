// The amount texts of the number widgets: every documented example, the unit boundaries, the
// rounding of ties and the clamped digit counts.
#include "ui/NumberFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace rk {
namespace {

struct IntCase {
    int64_t num;
    const char* expected;
};

TEST(NumberFormatTest, Thousands) {
    const IntCase cases[] = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1,000"},
        {-999, "-999"},
        {-4500, "-4,500"},
        {1234567, "1,234,567"},
        {100000, "100,000"},
        {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberFormat::Thousands(c.num), c.expected) << c.num;
}

TEST(NumberFormatTest, Plain) {
    const IntCase cases[] = {
        {0, "0"},
        {-42, "-42"},
        {1234567, "1234567"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberFormat::Plain(c.num), c.expected) << c.num;
}

struct UnitCase {
    int64_t num;
    int digits;
    const char* expected;
};

TEST(NumberFormatTest, WithUnit) {
    const UnitCase cases[] = {
        {1234567, 2, "1.23M"},
        {1500, 1, "1.5K"},
        {1999, 2, "1.99K"},  // truncated, not rounded
        {1050, 1, "1K"},
        {1000000, 2, "1M"},
        {999999, 0, "1000K"},  // zero decimals round
        {987, 2, "987"},
        {-5000000, 2, "-5000000"},
        {999, 3, "999"},
        {1000, 3, "1K"},
        {5000000, 4, "5M"},  // an exact multiple prints no decimals
        {999999, 2, "999.99K"},
        {1000000000, 1, "1B"},
        {1500000000, 1, "1.5B"},
        {999999999, 1, "999.9M"},
        {1000000000000, 2, "1T"},
        {2345000000000, 2, "2.34T"},
        {9223372036854775807, 3, "9223372.036T"},
        {1234, -1, "1.234K"},  // a negative count keeps the whole double
        {2500, 0, "3K"},       // a tie rounds away from zero
        {1500, 0, "2K"},
        {0, 2, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::WithUnit(c.num, c.digits), c.expected)
            << c.num << " with " << c.digits;
}

TEST(NumberFormatTest, WithMaxDigits) {
    const UnitCase cases[] = {
        {1234567, 3, "1.23M"},     {12345678, 3, "12.3M"},    {123456789, 3, "123M"},
        {999999, 3, "1000K"},      {1000, 3, "1K"},           {999, 3, "999"},
        {-1234567, 3, "-1234567"}, {1234567, 0, "1.234567M"},  // no budget: the whole double
        {1234567, 1, "1M"},        {1234567, 5, "1.2345M"},   {1234567890123, 4, "1.234T"},
        {2500, 1, "3K"},  // the whole-number head rounds ties away from zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::WithMaxDigits(c.num, c.digits), c.expected)
            << c.num << " with " << c.digits;
}

// The compact forms switch units exactly at 1000, 10^6, 10^9 and 10^12.
TEST(NumberFormatTest, UnitBoundaries) {
    const UnitCase cases[] = {
        {999, 2, "999"},
        {1000, 2, "1K"},
        {999999, 1, "999.9K"},
        {1000000, 1, "1M"},
        {999999999, 3, "999.999M"},
        {1000000000, 3, "1B"},
        {999999999999, 3, "999.999B"},
        {1000000000000, 3, "1T"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::WithUnit(c.num, c.digits), c.expected) << c.num;
}

// Decimal counts of 10 or more would overflow the 32-bit 10^n the truncation uses (the product
// went negative and printed garbage): they count as 9.
TEST(NumberFormatTest, DigitCountsOfTenOrMoreAreClampedToNine) {
    EXPECT_EQ(NumberFormat::WithUnit(1234567891, 10), "1.234567891B");
    EXPECT_EQ(NumberFormat::WithUnit(1234567891, 40), "1.234567891B");
    EXPECT_EQ(NumberFormat::WithUnit(1999, 12), "1.999K");
    EXPECT_EQ(NumberFormat::WithMaxDigits(1234567891234, 12), "1.234567891T");
    EXPECT_EQ(NumberFormat::WithMaxDigits(1234567891234, 99), "1.234567891T");
    EXPECT_EQ(NumberFormat::WithMaxDigits(1999, 11), "1.999K");
}

struct FixedCase {
    double value;
    int decimals;
    const char* expected;
};

// Ties round away from zero on the double's exact value; what only looks like a tie (2.675 is
// stored just below) rounds down.
TEST(NumberFormatTest, FixedRoundsTiesAwayFromZero) {
    const FixedCase cases[] = {
        {2.5, 0, "3"},         {0.125, 2, "0.13"},
        {2500, 0, "2500"},     {2.675, 2, "2.67"},
        {-2.5, 0, "-3"},       {0.5, 0, "1"},
        {1.5, 0, "2"},         {3.5, 0, "4"},
        {0.05, 1, "0.1"},      {9.95, 1, "9.9"},
        {9.96, 1, "10.0"},     {-0.04, 1, "0.0"},
        {-0.0, 2, "0.00"},     {12.345, 0, "12"},
        {99.999, 2, "100.00"}, {1e20, 0, "100000000000000000000"},
        {0.0, 0, "0"},         {1.0, -3, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat::Fixed(c.value, c.decimals), c.expected)
            << c.value << " to " << c.decimals;
    EXPECT_EQ(NumberFormat::Fixed(std::numeric_limits<double>::quiet_NaN(), 1), "NaN");
    EXPECT_EQ(NumberFormat::Fixed(-std::numeric_limits<double>::infinity(), 1), "-Infinity");
}

TEST(NumberFormatTest, RoundTripIsTheShortestTextThatReadsBack) {
    const std::pair<double, const char*> cases[] = {
        {1.23, "1.23"}, {1000000.0, "1000000"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"},
        {123.0, "123"}, {-2.5, "-2.5"},
    };
    for (const auto& [value, expected] : cases) {
        const std::string text = NumberFormat::RoundTrip(value);
        EXPECT_EQ(text, expected);
        EXPECT_EQ(std::stod(text), value) << text;
    }
}

}  // namespace
}  // namespace rk
