#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include <gtest/gtest.h>

#include "fixed/Q20.h"
#include "fixed/Sample.h"

using fixed::halved;
using fixed::negatedInFloat;
using fixed::oneMinusTimesInFloat;
using fixed::Q20;
using fixed::ratioInFloat;
using fixed::sampleBits;
using fixed::tableIndex;

namespace {

// Takes the bits as they are, whereas Q20(3) means the number 3 and holds 3 << 20.
Q20 raw(std::int32_t r) { return Q20::fromRaw(r); }

// 0.1 * 2^20 = 104857.6 is cut to 104857. 2048.0 scales to 2^31, one past the largest raw value,
// while -2048.0 lands exactly on INT32_MIN.
TEST(Q20, FromFloatTruncatesTowardZeroAndSaturates) {
    struct Case {
        float in;
        std::int32_t raw;
    } cases[] = {
        {1.0f, 0x100000},       {-1.0f, -0x100000},     {0.5f, 0x80000},         {0.1f, 104857},
        {0.000026f, 27},        {-0.30255f, -317246},   {1.980327f, 2076523},    {-0.980432f, -1028057},
        {2048.0f, INT32_MAX},   {2500.0f, INT32_MAX},   {3000.0f, INT32_MAX},    {-2048.0f, INT32_MIN},
        {-2500.0f, INT32_MIN},  {-5000.0f, INT32_MIN},  {0.0000005f, 0},         {-0.0000005f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},   {std::numeric_limits<float>::infinity(), INT32_MAX},
        {-std::numeric_limits<float>::infinity(), INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(Q20(c.in).raw(), c.raw) << "from " << c.in;
}

TEST(Q20, ToFloatScalesBy2ToMinus20) {
    EXPECT_EQ(static_cast<float>(raw(0x100000)), 1.0f);
    EXPECT_EQ(static_cast<float>(raw(1)), std::ldexp(1.0f, -20));
    EXPECT_EQ(static_cast<float>(raw(-0x100000)), -1.0f);
    EXPECT_EQ(Q20(3).raw(), 3 << 20);
    EXPECT_EQ(Q20(-1).raw(), -0x100000);
}

TEST(Q20, ProductShiftsBothOperandsBy10First) {
    struct Case {
        std::int32_t a, b, product;
    } cases[] = {
        {0x100000, 0x100000, 0x100000},
        {0x80000, 0x80000, 0x40000},
        {104857, 104857, 10404},    // 0.1 * 0.1 loses about 0.8%
        {-104857, 104857, -10506},  // the floor of the negative operand grows its magnitude
        {1023, 0x100000, 0},        // below 2^-10 a positive factor has no effect
        {1, 0x100000, 0},
        {-1, 0x100000, -1024},      // a negative one never shifts to 0
        {-1025, 0x100000, -2048},
    };
    for (const Case& c : cases) EXPECT_EQ((raw(c.a) * raw(c.b)).raw(), c.product) << c.a << " * " << c.b;
}

TEST(Q20, SumsWrapAndIntegerOperationsTruncate) {
    // Signed overflow is undefined in C++, so the operators must not rely on plain int addition to
    // wrap.
    EXPECT_EQ((raw(INT32_MAX) + raw(1)).raw(), INT32_MIN);
    EXPECT_EQ((raw(INT32_MIN) - raw(1)).raw(), INT32_MAX);
    EXPECT_EQ((-raw(INT32_MIN)).raw(), INT32_MIN);
    EXPECT_EQ((raw(3) / 2).raw(), 1);
    EXPECT_EQ((raw(-3) / 2).raw(), -1);  // division truncates; a shift would give -2
    EXPECT_EQ((raw(9) * 64).raw(), 576);  // times an integer: no shift at all
    EXPECT_TRUE(raw(-1) < raw(0));
    EXPECT_TRUE(raw(5) == raw(5));
}

// Whether a - b, a * b and a < b compile for operands of types A and B.
template <class A, class B, class = void> struct Subtracts : std::false_type {};
template <class A, class B>
struct Subtracts<A, B, std::void_t<decltype(std::declval<A>() - std::declval<B>())>> : std::true_type {};
template <class A, class B, class = void> struct Multiplies : std::false_type {};
template <class A, class B>
struct Multiplies<A, B, std::void_t<decltype(std::declval<A>() * std::declval<B>())>> : std::true_type {};
template <class A, class B, class = void> struct Compares : std::false_type {};
template <class A, class B>
struct Compares<A, B, std::void_t<decltype(std::declval<A>() < std::declval<B>())>> : std::true_type {};

TEST(Q20, FloatMeetsQ20OnlyThroughAnExplicitConversion) {
    // A float step in the fixed build is written out, never slipped in by a
    // literal: neither conversion is implicit, and no mixed operator exists.
    static_assert(!std::is_convertible_v<float, Q20>);
    static_assert(!std::is_convertible_v<Q20, float>);
    static_assert(std::is_constructible_v<Q20, float>);
    static_assert(std::is_constructible_v<float, Q20>);
    static_assert(!Subtracts<float, Q20>::value && !Subtracts<Q20, float>::value);
    static_assert(!Multiplies<Q20, float>::value && !Multiplies<float, Q20>::value);
    static_assert(!Multiplies<Q20, double>::value);
    static_assert(!Compares<Q20, float>::value && !Compares<float, Q20>::value);
    static_assert(std::is_same_v<decltype(raw(0) + raw(0)), Q20>);
    static_assert(std::is_same_v<decltype(raw(0) * 64), Q20>);
    // 1.0 - x through float and back, written out: exact for these values.
    const Q20 x = raw(0x110000);
    const Q20 reflected = Q20(1.0f - static_cast<float>(x - Q20(1.0f)));
    EXPECT_EQ(reflected.raw(), 0xF0000);
}

// The control is clamped to -1..1 and mapped to (k + 1) / 2 * (n - 1). For -0.5 on 128 entries,
// 0.25 * 127 = 31.75 gives 31, and the last entry is reached only from 1.0 up.
TEST(TableIndex, BothFlavoursTruncateTheScaledControl) {
    struct Case {
        float k;
        int n;
        int index;
    } cases[] = {
        {-1.0f, 128, 0},   {1.0f, 128, 127},   {0.999f, 128, 126},  {1.5f, 128, 127},  {-7.0f, 128, 0},
        {-0.5f, 128, 31},  {0.0f, 1024, 511},  {0.999f, 1024, 1022}, {1.0f, 1024, 1023}, {2.5f, 1024, 1023},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tableIndex(c.k, c.n), c.index) << "float " << c.k << " of " << c.n;
        EXPECT_EQ(tableIndex(Q20(c.k), c.n), c.index) << "Q20 " << c.k << " of " << c.n;
    }
    EXPECT_EQ(tableIndex(std::numeric_limits<float>::quiet_NaN(), 128), 0);
    // Clamping has to come before the offset and the scaling, which would overflow at these
    // extremes.
    EXPECT_EQ(tableIndex(raw(INT32_MIN), 1024), 0);
    EXPECT_EQ(tableIndex(raw(INT32_MAX), 1024), 1023);
}

// The steps formed in single precision round where a float does, unlike the
// Q20 operations they stand beside: a negation of a value beyond 16.0 keeps
// 24 significant bits, a product keeps more than the two Q10 operands of a
// Q20 product, and each result saturates through the from-float conversion.
TEST(SinglePrecisionSteps, RoundAndSaturateAsFloatDoes) {
    struct Case {
        const char* what;
        Q20 result;
        std::int32_t raw;
    } cases[] = {
        {"-(1.0)", negatedInFloat(raw(0x100000)), -0x100000},
        {"-(2^-20)", negatedInFloat(raw(1)), -1},
        {"-(16.0 + 2^-20): to 24 bits, a tie to even", negatedInFloat(raw(0x1000001)), -0x1000000},
        {"-(16.0 + 3 * 2^-20): to 24 bits, up", negatedInFloat(raw(0x1000003)), -0x1000004},
        {"-(-2048.0) saturates", negatedInFloat(raw(INT32_MIN)), INT32_MAX},
        {"-(largest) rounds to -2048.0", negatedInFloat(raw(INT32_MAX)), INT32_MIN},
        {"(1 - 0.5) * 100.0", oneMinusTimesInFloat(raw(0x80000), raw(100 * 0x100000)), 50 * 0x100000},
        {"(1 - 0.1) * 1.0, finer than a Q20 product (943104)", oneMinusTimesInFloat(Q20(0.1f), Q20(1.0f)), 943719},
        {"(1 - 0.1) * 0.1", oneMinusTimesInFloat(Q20(0.1f), Q20(0.1f)), 94371},
        {"(1 - -1.0) * 1.0", oneMinusTimesInFloat(Q20(-1.0f), Q20(1.0f)), 0x200000},
        {"(1 - 1.0) * largest", oneMinusTimesInFloat(Q20(1.0f), raw(INT32_MAX)), 0},
        {"(1 - -1.0) * largest saturates", oneMinusTimesInFloat(Q20(-1.0f), raw(INT32_MAX)), INT32_MAX},
        {"(1 - 0) * -2048.0", oneMinusTimesInFloat(raw(0), raw(INT32_MIN)), INT32_MIN},
        {"1 / 3", ratioInFloat(1, 3), 349525},
        {"22050 / 44100", ratioInFloat(22050, 44100), 0x80000},
        {"44099 / 44100", ratioInFloat(44099, 44100), 1048552},
        {"1 / 44100", ratioInFloat(1, 44100), 23},
        {"0 / 44100", ratioInFloat(0, 44100), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result.raw(), c.raw) << c.what;
    // The float twins, which the float build uses as they are.
    EXPECT_EQ(negatedInFloat(0.25f), -0.25f);
    EXPECT_EQ(oneMinusTimesInFloat(0.25f, 8.0f), 6.0f);
}

TEST(SampleBits, FloatBitsAndRawQ20) {
    EXPECT_EQ(sampleBits(1.0f), 0x3F800000u);
    EXPECT_EQ(sampleBits(Q20(1.0f)), 0x00100000u);
    EXPECT_EQ(sampleBits(Q20(-1.0f)), 0xFFF00000u);
    // Halving rounds down, unlike raw(-3) / 2, which gives -1.
    EXPECT_EQ(halved(raw(-3)).raw(), -2);
    EXPECT_EQ(halved(3.0f), 1.5f);
}

}  // namespace
