// Numbers from outside: what is read, and what is said of what is not.
#include "platform/DecimalNumber.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

using platform::NumberReading;

// Syntax is judged over the whole text before size: "99999999999999999999x" is NotANumber although
// its digits alone pass the range, while the 26 nines after a plus sign are still TooLarge.
TEST(DecimalNumber, IntegersAreReadWhole) {
    const struct {
        const char* text;
        // Both ends are inclusive: INT64_MAX is read when high is INT64_MAX, and one more gives
        // TooLarge instead of wrapping round.
        std::int64_t low, high;
        NumberReading reading;
        // Rows with another reading hold a 0 here that is not compared.
        std::int64_t value;  // when read
    } cases[] = {
        {"9223372036854775807", INT64_MIN, INT64_MAX, NumberReading::Read, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, INT64_MAX, NumberReading::Read, INT64_MIN},
        {"+0007", 0, 10, NumberReading::Read, 7},
        {"-0", 0, 10, NumberReading::Read, 0},
        {"9223372036854775808", INT64_MIN, INT64_MAX, NumberReading::TooLarge, 0},
        {"-9223372036854775809", INT64_MIN, INT64_MAX, NumberReading::TooSmall, 0},
        {"+99999999999999999999999999", 0, 10, NumberReading::TooLarge, 0},
        {"11", 0, 10, NumberReading::TooLarge, 0},
        {"-1", 0, 10, NumberReading::TooSmall, 0},
        {"", 0, 10, NumberReading::NotANumber, 0},
        {"+", 0, 10, NumberReading::NotANumber, 0},
        {"-", 0, 10, NumberReading::NotANumber, 0},
        {"+-1", INT64_MIN, INT64_MAX, NumberReading::NotANumber, 0},
        {"--1", INT64_MIN, INT64_MAX, NumberReading::NotANumber, 0},
        {" 1", 0, 10, NumberReading::NotANumber, 0},
        {"1 ", 0, 10, NumberReading::NotANumber, 0},
        {"1.0", 0, 10, NumberReading::NotANumber, 0},
        {"1e3", 0, 10000, NumberReading::NotANumber, 0},
        {"0x1", 0, 10, NumberReading::NotANumber, 0},
        {"99999999999999999999x", 0, 10, NumberReading::NotANumber, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // No row expects -42, so a failed read that stored anything, even 0, would show.
        std::int64_t value = -42;
        EXPECT_EQ(platform::readDecimalInteger(c.text, c.low, c.high, &value), c.reading);
        EXPECT_EQ(value, c.reading == NumberReading::Read ? c.value : -42) << "set only when read";
    }
}

// The text arrives already quoted by the caller. TooLarge quotes the high end, TooSmall the low
// one, NotANumber neither.
TEST(DecimalNumber, ProblemsNameTheEndPassedAndWhereItIs) {
    EXPECT_EQ(platform::numberProblem(NumberReading::TooLarge, "'17'", 1, 16), "'17' is too large (at most 16)");
    EXPECT_EQ(platform::numberProblem(NumberReading::TooSmall, "'0'", 1, 16), "'0' is too small (at least 1)");
    EXPECT_EQ(platform::numberProblem(NumberReading::NotANumber, "'x'", 1, 16), "'x' is not a decimal integer");
    // The ends are doubles here, yet 3600.0 is printed as 3600, without a fraction.
    EXPECT_EQ(platform::decimalNumberProblem(NumberReading::TooLarge, "'1e999'", 0.0, 3600.0),
              "'1e999' is too large (at most 3600)");
    EXPECT_EQ(platform::decimalNumberProblem(NumberReading::TooSmall, "'-1'", 0.5, 1.0),
              "'-1' is too small (at least 0.5)");
    double seconds = -1.0;
    // 1e999 is beyond a double's range; its sign decides which end is reported.
    EXPECT_EQ(platform::readDecimalNumber("1e999", 0.0, 3600.0, &seconds), NumberReading::TooLarge);
    EXPECT_EQ(platform::readDecimalNumber("-1e999", 0.0, 3600.0, &seconds), NumberReading::TooSmall);
    // strtod would accept both nan and 0x10, and nan compares false with either end, so a range
    // check alone would not stop it.
    EXPECT_EQ(platform::readDecimalNumber("nan", 0.0, 3600.0, &seconds), NumberReading::NotANumber);
    EXPECT_EQ(platform::readDecimalNumber("0x10", 0.0, 3600.0, &seconds), NumberReading::NotANumber);
    // Covers the four failed reads above, so it has to come before the successful one.
    EXPECT_EQ(seconds, -1.0);
    EXPECT_EQ(platform::readDecimalNumber("2.5", 0.0, 3600.0, &seconds), NumberReading::Read);
    // 2.5 is exact in binary, so plain equality is enough.
    EXPECT_EQ(seconds, 2.5);
}

}  // namespace
