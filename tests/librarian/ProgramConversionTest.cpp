/*
 * Checks the conversion of whole program images between float and Q20 words. Each test builds an
 * image, passes it through convertedProgram one or more times, and compares the resulting words or
 * bytes with the source image or with expected raw values. Fields that are not of the Sample type
 * must pass through untouched. The list named saturated, filled by the conversion, tells a value
 * that was clamped from one that merely lost digits.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "LibrarianTestSupport.h"
#include "ProgramFixtures.h"
#include "apps/librarian/ProgramConversion.h"
#include "apps/librarian/ProgramReading.h"

using librarian::convertedProgram;
using librarian::intOfWord;
using librarian::readProgram;
using librarian::setWordAt;
using librarian::valueOfWord;
using librarian::wordAt;
using librarian::wordOfFloat;
using librarian::wordOfInt;
using programs::FieldType;
using programs::kProgramFieldCount;
using programs::kProgramFields;
using programs::ProgramImage;
using programs::SampleFormat;
using testsupport::bytesOf;
using testsupport::fieldNamed;
using testsupport::setFloat;
using testsupport::validProgramBytes;
using testsupport::wordNamed;

namespace {

// One unit of the raw value: Q20 has 20 fraction bits, and 1048576 is 2^20.
constexpr double kQ20Step = 1.0 / 1048576.0;

// The valid program with its Sample fields at values that are not on the
// Q20 grid: every knob value the float panel gives, and others.
ProgramImage floatProgram() {
    const std::vector<char> b = validProgramBytes();
    ProgramImage image = readProgram(b.data(), static_cast<int>(b.size()), SampleFormat::Float).written;
    int k = 0;
    for (int i = 0; i < kProgramFieldCount; ++i) {
        if (kProgramFields[i].type != FieldType::Sample) continue;
        // k is raised here, so the choice below sees it one higher: the first field gets n = 0 and
        // k = 1, hence (0 - 64) / 64 = -1; the second n = 37 and k = 2, hence about -0.28255; the
        // third n = 74 and k = 3, hence 148 / 127 - 1. All three formulas stay within -1 .. 1, far
        // from the ends of Q20, which is why the test below may demand that nothing saturates.
        const int n = (37 * k++) % 128;
        const float v = k % 3 == 0 ? static_cast<float>(n + n) / 127.0f - 1.0f
                                   : (k % 3 == 1 ? static_cast<float>(n - 64) * 0.015625f : -0.30255f + 0.01f * static_cast<float>(k));
        setWordAt(image, i, wordOfFloat(v));
    }
    return image;
}

TEST(ProgramConversion, FloatToFixedAndBackKeepsIntegersAndValuesWithinOneStep) {
    const ProgramImage original = floatProgram();
    std::vector<int> saturated;
    const ProgramImage fixed = convertedProgram(original, SampleFormat::Float, SampleFormat::Q20, &saturated);
    EXPECT_TRUE(saturated.empty());
    const ProgramImage back = convertedProgram(fixed, SampleFormat::Q20, SampleFormat::Float, &saturated);
    for (int i = 0; i < kProgramFieldCount; ++i) {
        SCOPED_TRACE(kProgramFields[i].name);
        const std::uint32_t a = wordAt(original, i);
        // Integer fields hold the same bits in both kinds of file, so words are compared here, not
        // values.
        if (kProgramFields[i].type != FieldType::Sample) {
            EXPECT_EQ(wordAt(fixed, i), a);
            EXPECT_EQ(wordAt(back, i), a);
            continue;
        }
        const double v = valueOfWord(a, SampleFormat::Float);
        // Truncation toward zero: never further than one step, never past the value.
        const double q = valueOfWord(wordAt(fixed, i), SampleFormat::Q20);
        // For example, -0.28255 is about -296275.15 steps and becomes raw -296275, nearer to zero
        // by less than one step.
        EXPECT_LT(std::fabs(q - v), kQ20Step);
        EXPECT_LE(std::fabs(q), std::fabs(v));
        EXPECT_EQ(valueOfWord(wordAt(back, i), SampleFormat::Float), q) << "to float is exact";
    }
    // Fixed to float to fixed is the identity.
    EXPECT_EQ(bytesOf(convertedProgram(back, SampleFormat::Float, SampleFormat::Q20, &saturated)), bytesOf(fixed));
}

TEST(ProgramConversion, FixedToFloatAndBackIsExactUpToRaw2To24) {
    // A float has 24 significant bits: every raw value of magnitude up to
    // 2^24 (values within 16.0) is one exactly, and the way back gives it
    // again. Beyond, only the raw values a float holds come back; the others
    // come back rounded to the nearest of those (ties to the even one).
    constexpr std::int32_t k24 = 1 << 24;
    // Between 2^24 and 2^25 floats are 2 apart, so 2^24 + 3 lies midway and goes to the even
    // neighbour, 2^24 + 4; from 2^25 on they are 4 apart. INT32_MAX cannot join this table: as a
    // float it becomes 2048.0, which saturates on the way back.
    const struct {
        std::int32_t raw, back;
    } cases[] = {
        {0x100000, 0x100000},       {-0x100000, -0x100000},     {k24 - 1, k24 - 1},
        {-(k24 - 1), -(k24 - 1)},   {k24, k24},                 {-k24, -k24},
        {k24 + 1, k24},             {-(k24 + 1), -k24},         {k24 + 2, k24 + 2},
        {k24 + 3, k24 + 4},         {2 * k24 + 2, 2 * k24},     {2 * k24 + 6, 2 * k24 + 8},
        {INT32_MIN, INT32_MIN},     {INT32_MIN + 1, INT32_MIN}, {1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        ProgramImage fixed;
        setWordAt(fixed, fieldNamed("volume"), wordOfInt(c.raw));
        std::vector<int> saturated;
        const ProgramImage asFloat = convertedProgram(fixed, SampleFormat::Q20, SampleFormat::Float, &saturated);
        const ProgramImage back = convertedProgram(asFloat, SampleFormat::Float, SampleFormat::Q20, &saturated);
        EXPECT_TRUE(saturated.empty());
        EXPECT_EQ(intOfWord(wordNamed(back, "volume")), c.back);
        // Comparing the whole images also shows that no field but volume changed.
        EXPECT_EQ(bytesOf(back) == bytesOf(fixed), c.back == c.raw);
    }
}

TEST(ProgramConversion, ConvertsEachWordWithTheFixedPointConversions) {
    // The value 0.0000005 is 0.52 of a step and gives 0, where rounding to nearest would give 1.
    // The range is lopsided: -2048 is exactly INT32_MIN and does not count as saturated, while
    // 2048 is one step past INT32_MAX and does.
    const struct {
        float value;
        std::int32_t raw;
        bool saturated;
    } cases[] = {
        {1.0f, 0x100000, false},      {-1.0f, -0x100000, false},  {0.5f, 0x80000, false},
        {0.000026f, 27, false},       {-0.30255f, -317246, false}, {1.980327f, 2076523, false},
        {0.0000005f, 0, false},       {-0.0f, 0, false},          {-2048.0f, INT32_MIN, false},
        {2048.0f, INT32_MAX, true},   {-2048.5f, INT32_MIN, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        ProgramImage image;
        setFloat(image, "delay feedback", c.value);
        std::vector<int> saturated;
        const ProgramImage fixed = convertedProgram(image, SampleFormat::Float, SampleFormat::Q20, &saturated);
        EXPECT_EQ(intOfWord(wordNamed(fixed, "delay feedback")), c.raw);
        // The list holds field indices, so this checks which field was clamped as well as whether
        // one was.
        EXPECT_EQ(saturated, c.saturated ? std::vector<int>{fieldNamed("delay feedback")} : std::vector<int>{});
    }
}

}  // namespace
