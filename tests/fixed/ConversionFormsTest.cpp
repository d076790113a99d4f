// Each conversion between floats and integers exists in a float form and an
// integer form (the one a machine without an FPU runs), and the build picks
// one per target. Both must give what the plain float definition gives, for
// every input: here each form, and the one picked, is held against that
// definition over a dense selection of bit patterns, or over all 2^32 of
// them (a few minutes of processor time, spread over every core) with
// SYNTH_EVERY_BIT_PATTERN=1 in the environment.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Pcm16.h"
#include "fixed/Q20.h"
#include "fixed/Sample.h"

using fixed::negatedInFloat;
using fixed::oneMinusTimesInFloat;
using fixed::Q20;
using fixed::tableIndex;

namespace {

// The definitions, as plain single-precision arithmetic.
std::int32_t definedRawFromFloat(float f) {
    const float scaled = f * 1048576.0f;
    if (scaled != scaled) return 0;
    if (scaled >= 2147483648.0f) return INT32_MAX;
    if (scaled < -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(scaled);
}
float definedToFloat(std::int32_t raw) { return static_cast<float>(raw) * (1.0f / 1048576.0f); }
int definedTruncatedFloat(std::int32_t raw) { return static_cast<int>(definedToFloat(raw)); }
std::int16_t definedPcm16(float x) {
    const float v = x * 32768.0f;
    if (v >= 32768.0f) return 32767;
    if (v <= -32769.0f) return -32768;
    if (!(v == v)) return 0;
    return static_cast<std::int16_t>(static_cast<int>(v));
}
std::int16_t definedPcm16(std::int32_t raw) {
    const std::int32_t v = raw >> 5;
    if (v < -32768) return -32768;
    if (v > 32767) return 32767;
    return static_cast<std::int16_t>(v);
}
int definedTableIndex(Q20 k, int n) {
    std::int32_t v = k.raw();
    if (v < -Q20::kOneRaw) v = -Q20::kOneRaw;
    if (v > Q20::kOneRaw) v = Q20::kOneRaw;
    const std::int32_t s = (v + Q20::kOneRaw) / 2;
    const std::int32_t p = s * (n - 1);
    return static_cast<int>(static_cast<float>(p) * (1.0f / 1048576.0f));
}

float floatOf(std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
std::uint32_t bitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The 32-bit patterns a check runs over, in blocks. Every one of them, or:
// every sign and exponent (the top 9 bits) with the lowest and highest 1024
// of the 23 low bits, every one-bit and two-bit pattern of them and a
// stride through the rest, plus every pattern within 1024 of a power of two
// or its negation (for integer inputs).
std::vector<std::uint32_t> selectedPatterns() {
    std::vector<std::uint32_t> low;
    for (std::uint32_t m = 0; m < 1024; ++m) {
        low.push_back(m);
        low.push_back(0x7FFFFFu - m);
    }
    for (int a = 0; a < 23; ++a)
        for (int b = a; b < 23; ++b) low.push_back((1u << a) | (1u << b));
    for (std::uint32_t m = 1024; m < 0x7FFFFFu - 1024; m += 4093) low.push_back(m);
    std::vector<std::uint32_t> patterns;
    for (std::uint32_t top = 0; top < 512; ++top)
        for (std::uint32_t m : low) patterns.push_back(top << 23 | m);
    for (int k = 0; k < 32; ++k)
        for (std::uint32_t d = 0; d < 2048; ++d) {
            const std::uint32_t near = (1u << k) + d - 1024;
            patterns.push_back(near);
            patterns.push_back(0u - near);
        }
    return patterns;
}

// The selection, made once; empty when every pattern is asked for.
const std::vector<std::uint32_t>& patternsUnderTest() {
    static const std::vector<std::uint32_t> selection = selectedPatterns(), every;
    const char* all = std::getenv("SYNTH_EVERY_BIT_PATTERN");
    return all != nullptr && std::strcmp(all, "1") == 0 ? every : selection;
}

// Runs check(patterns, count) over the patterns in blocks of up to kBlock,
// on every core; check returns how many of its patterns failed and sets
// *first to the first of them. The result names the failures, or is empty.
constexpr int kBlock = 4096;
template <class Check>
std::string failuresOver(Check check) {
    struct Result {
        std::uint64_t failed = 0;
        std::uint32_t first = 0;
    };
    const std::vector<std::uint32_t>& selected = patternsUnderTest();
    const std::uint64_t total = selected.empty() ? std::uint64_t{1} << 32 : selected.size();
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 32u);
    std::vector<Result> results(workers);
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            std::uint32_t block[kBlock];
            const std::uint64_t begin = total * w / workers, end = total * (w + 1) / workers;
            for (std::uint64_t at = begin; at < end; at += kBlock) {
                const int count = static_cast<int>(std::min<std::uint64_t>(kBlock, end - at));
                for (int i = 0; i < count; ++i)
                    block[i] = selected.empty() ? static_cast<std::uint32_t>(at + i) : selected[at + i];
                std::uint32_t first = 0;
                const int failed = check(block, count, &first);
                if (failed != 0 && results[w].failed == 0) results[w].first = first;
                results[w].failed += static_cast<std::uint64_t>(failed);
            }
        });
    for (std::thread& t : threads) t.join();
    std::uint64_t failed = 0;
    std::uint32_t first = 0;
    for (const Result& r : results) {
        if (r.failed != 0 && failed == 0) first = r.first;
        failed += r.failed;
    }
    if (failed == 0) return "";
    char text[80];
    std::snprintf(text, sizeof text, "%llu of %llu patterns differ, the first 0x%08X",
                  static_cast<unsigned long long>(failed), static_cast<unsigned long long>(total), first);
    return text;
}

// One form of a conversion held against its definition, pattern by pattern.
template <class Form, class Defined>
std::string formFailures(Form form, Defined defined) {
    return failuresOver([&](const std::uint32_t* patterns, int count, std::uint32_t* first) {
        int failed = 0;
        for (int i = 0; i < count; ++i)
            if (!(form(patterns[i]) == defined(patterns[i])) && failed++ == 0) *first = patterns[i];
        return failed;
    });
}

TEST(ConversionForms, FromFloatEveryFormAgreesForEveryPattern) {
    const auto defined = [](std::uint32_t u) { return definedRawFromFloat(floatOf(u)); };
    EXPECT_EQ(formFailures([](std::uint32_t u) { return Q20::rawFromFloatBits(u); }, defined), "");
    EXPECT_EQ(formFailures([](std::uint32_t u) { return Q20::rawFromFloatFpu(floatOf(u)); }, defined), "");
    EXPECT_EQ(formFailures([](std::uint32_t u) { return Q20(floatOf(u)).raw(); }, defined), "");
}

TEST(ConversionForms, ToFloatEveryFormAgreesForEveryRawValue) {
    // Compared as bits: every result is a number, and -0.0 must not appear.
    const auto defined = [](std::uint32_t u) { return bitsOf(definedToFloat(static_cast<std::int32_t>(u))); };
    EXPECT_EQ(formFailures([](std::uint32_t u) { return Q20::toFloatBits(static_cast<std::int32_t>(u)); }, defined), "");
    EXPECT_EQ(formFailures([](std::uint32_t u) { return bitsOf(Q20::toFloatFpu(static_cast<std::int32_t>(u))); },
                           defined),
              "");
    EXPECT_EQ(formFailures(
                  [](std::uint32_t u) { return bitsOf(static_cast<float>(Q20::fromRaw(static_cast<std::int32_t>(u)))); },
                  defined),
              "");
}

TEST(ConversionForms, TruncatedFloatEveryFormAgreesForEveryRawValue) {
    const auto defined = [](std::uint32_t u) { return definedTruncatedFloat(static_cast<std::int32_t>(u)); };
    EXPECT_EQ(formFailures([](std::uint32_t u) { return Q20::truncatedFloatInteger(static_cast<std::int32_t>(u)); },
                           defined),
              "");
    EXPECT_EQ(formFailures([](std::uint32_t u) { return Q20::truncatedFloatFpu(static_cast<std::int32_t>(u)); }, defined),
              "");
    EXPECT_EQ(formFailures([](std::uint32_t u) { return Q20::truncatedFloat(static_cast<std::int32_t>(u)); }, defined),
              "");
}

TEST(ConversionForms, Pcm16FromFloatEveryFormAgreesForEveryPattern) {
    const auto defined = [](std::uint32_t u) { return definedPcm16(floatOf(u)); };
    EXPECT_EQ(formFailures([](std::uint32_t u) { return engine::pcm16FromFloatBits(u); }, defined), "");
    EXPECT_EQ(formFailures([](std::uint32_t u) { return engine::pcm16FromFloatFpu(floatOf(u)); }, defined), "");
    EXPECT_EQ(formFailures([](std::uint32_t u) { return engine::pcm16FromSample(floatOf(u)); }, defined), "");
    // The block conversion, whole blocks of patterns at a time.
    EXPECT_EQ(failuresOver([](const std::uint32_t* patterns, int count, std::uint32_t* first) {
                  float in[kBlock];
                  std::int16_t out[kBlock];
                  std::memcpy(in, patterns, sizeof(float) * static_cast<std::size_t>(count));
                  engine::pcm16FromSamples(in, out, count);
                  int failed = 0;
                  for (int i = 0; i < count; ++i)
                      if (out[i] != definedPcm16(in[i]) && failed++ == 0) *first = patterns[i];
                  return failed;
              }),
              "");
}

TEST(ConversionForms, Pcm16FromQ20AgreesForEveryRawValue) {
    const auto defined = [](std::uint32_t u) { return definedPcm16(static_cast<std::int32_t>(u)); };
    EXPECT_EQ(formFailures([](std::uint32_t u) { return engine::pcm16FromSample(Q20::fromRaw(static_cast<std::int32_t>(u))); },
                           defined),
              "");
    EXPECT_EQ(failuresOver([](const std::uint32_t* patterns, int count, std::uint32_t* first) {
                  Q20 in[kBlock];
                  std::int16_t out[kBlock];
                  for (int i = 0; i < count; ++i) in[i] = Q20::fromRaw(static_cast<std::int32_t>(patterns[i]));
                  engine::pcm16FromSamples(in, out, count);
                  int failed = 0;
                  for (int i = 0; i < count; ++i)
                      if (out[i] != definedPcm16(in[i].raw()) && failed++ == 0) *first = patterns[i];
                  return failed;
              }),
              "");
}

// The block conversions handle whole groups and the samples left over
// alike, wherever the block starts, and write nothing past its end.
TEST(ConversionForms, BlocksOfEveryLengthAndStartConvertLikeSingleSamples) {
    const float floats[] = {1.0f, -1.0f, 0.5f, -0.00001f, 2.0f, -2.0f, 0.99999f, -0.0000306f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e-40f, 0.25f, -0.75f, 0.0001f, -0.3f};
    constexpr int kCount = 40;
    float in[kCount];
    Q20 fixedIn[kCount];
    for (int i = 0; i < kCount; ++i) {
        in[i] = floats[i % 16] * static_cast<float>(1 + i / 16);
        fixedIn[i] = Q20::fromRaw(static_cast<std::int32_t>(0x9E3779B9u * static_cast<std::uint32_t>(i + 1)) >> (i % 12));
    }
    for (int start = 0; start < 9; ++start)
        for (int count = 0; start + count < kCount; ++count) {
            std::int16_t out[kCount + 1], fixedOut[kCount + 1];
            std::fill(out, out + kCount + 1, std::int16_t{0x5C5C});
            std::fill(fixedOut, fixedOut + kCount + 1, std::int16_t{0x5C5C});
            engine::pcm16FromSamples(in + start, out, count);
            engine::pcm16FromSamples(fixedIn + start, fixedOut, count);
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(out[i], definedPcm16(in[start + i])) << "float, start " << start << ", count " << count;
                ASSERT_EQ(fixedOut[i], definedPcm16(fixedIn[start + i].raw())) << "Q20, start " << start;
            }
            ASSERT_EQ(out[count], 0x5C5C) << "written past " << count << " samples";
            ASSERT_EQ(fixedOut[count], 0x5C5C) << "written past " << count << " samples";
        }
}

// Every control value from below -1 to above 1, on the axes the engine has
// (128 and 1024 entries), on the longest whose products still fit (2048)
// and on the axis of one entry (index 0 throughout). On those the rounding
// of the product to single precision never moves the index; on an axis of
// 1986 entries it carries 64 control values up to the next index. Both
// forms of the last step also see the products the index takes them from.
TEST(ConversionForms, TableIndexAgreesForEveryControlValue) {
    for (int n : {1, 2, 128, 1024, 1986, 2048}) {
        int failed = 0;
        std::int32_t first = 0;
        for (std::int32_t raw = -Q20::kOneRaw - 4096; raw <= Q20::kOneRaw + 4096; ++raw) {
            const Q20 k = Q20::fromRaw(raw);
            const std::int32_t p = (std::clamp(raw, -Q20::kOneRaw, Q20::kOneRaw) + Q20::kOneRaw) / 2 * (n - 1);
            const int index = definedTableIndex(k, n);
            if ((tableIndex(k, n) != index || Q20::truncatedFloatInteger(p) != index ||
                 Q20::truncatedFloatFpu(p) != index) &&
                failed++ == 0)
                first = raw;
        }
        EXPECT_EQ(failed, 0) << "axis of " << n << ": the first differing raw value is " << first;
    }
}

// Each Q20 step formed in single precision is its float twin applied to the
// operands converted to float, converted back: over every raw value, and for
// the product with each second operand of a table (levels, periods of the
// pitch range, the saturated period and the limits), in the order the twin
// takes them. So the two builds form the step alike, whichever conversion
// forms this target picks.
TEST(ConversionForms, SinglePrecisionStepsAreTheirFloatTwinsOnConvertedValues) {
    const auto q20 = [](std::uint32_t u) { return Q20::fromRaw(static_cast<std::int32_t>(u)); };
    const auto twinned = [](float f) { return definedRawFromFloat(f); };
    EXPECT_EQ(formFailures([&](std::uint32_t u) { return negatedInFloat(q20(u)).raw(); },
                           [&](std::uint32_t u) { return twinned(negatedInFloat(definedToFloat(q20(u).raw()))); }),
              "");
    const std::int32_t others[] = {0,          1,          -1,       0x80000,  Q20::kOneRaw, -Q20::kOneRaw,
                                   104857,     0x3FFFFFF,  25 << 20, 1413996288, INT32_MAX, INT32_MIN};
    for (std::int32_t y : others)
        EXPECT_EQ(formFailures([&](std::uint32_t u) { return oneMinusTimesInFloat(q20(u), Q20::fromRaw(y)).raw(); },
                               [&](std::uint32_t u) {
                                   return twinned(oneMinusTimesInFloat(definedToFloat(q20(u).raw()), definedToFloat(y)));
                               }),
                  "")
            << "times raw " << y;
}

// The conversions keep serving constant expressions (the engine's constants
// are constexpr Samples).
static_assert(Q20(1.0f).raw() == 0x100000 && Q20(-0.5f).raw() == -0x80000);
static_assert(Q20::rawFromFloatBits(0x3F800000u) == 0x100000);
static_assert(static_cast<float>(Q20::fromRaw(0x180000)) == 1.5f);
static_assert(Q20::truncatedFloat(0x2FFFFF) == 2);

}  // namespace
