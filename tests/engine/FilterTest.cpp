#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "BlockState.h"
#include "EngineTestAccess.h"
#include "engine/Filter.h"
#include "engine/tables/Tables.h"

using fixed::kFixedPoint;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using fixed::Q20;
using fixed::Sample;
using testsupport::entryOf;
using testsupport::rawOf;
using testsupport::sampleOf;
using testsupport::stateOf;
using testsupport::valueOf;

namespace {

void expectEntry(const engine::Filter& f, int row, int column) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.coefficients()[i], entryOf(engine::filterTable[row][column][i])) << "entry " << row << "," << column << " k" << i;
}

TEST(Filter, ControlsSelectTheTableEntry) {
    struct Case {
        float cutoff, resonance;
        int row, column;
        float storedCutoff, storedResonance;
    } cases[] = {
        {1.0f, -1.0f, 0, 1023, 1.0f, -1.0f},  {-1.0f, 1.0f, 127, 0, -1.0f, 1.0f},
        {0.999f, -1.0f, 0, 1022, 0.999f, -1.0f}, {0.0f, 0.0f, 63, 511, 0.0f, 0.0f},
        {2.5f, -7.0f, 0, 1023, 1.0f, -1.0f},  {-3.0f, 0.5f, 95, 0, -1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        engine::Filter f;
        f.setCutoffResonance(sampleOf(c.cutoff), sampleOf(c.resonance));
        expectEntry(f, c.row, c.column);
        EXPECT_EQ(f.cutoff(), sampleOf(c.storedCutoff));
        EXPECT_EQ(f.resonance(), sampleOf(c.storedResonance));
    }
}

TEST(Filter, OpenFilterPassesDcAfterRinging) {
    engine::Filter f;
    std::vector<Sample> zeros(64, kZero);
    f.process(zeros.data(), zeros.data(), 64);
    for (Sample s : zeros) EXPECT_EQ(s, kZero);

    std::vector<Sample> ones(2000, kOne);
    f.process(ones.data(), ones.data(), 2000);
    EXPECT_NEAR(valueOf(ones[0]), 0.5938, 2e-3);
    EXPECT_NEAR(valueOf(ones[1]), 1.1445, 2e-3);
    EXPECT_NEAR(valueOf(ones[2]), 0.9679, 2e-3);
    EXPECT_NEAR(valueOf(ones[1999]), 1.0, 3e-3);
    EXPECT_NEAR(valueOf(ones[400]), 1.0, 3e-3);
}

TEST(Filter, InPlaceEqualsSeparateBuffers) {
    engine::Filter a, b;
    a.setCutoffResonance(sampleOf(-0.3), sampleOf(0.6));
    b.setCutoffResonance(sampleOf(-0.3), sampleOf(0.6));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Sample> in(777), out(777), inPlace(777);
    for (int i = 0; i < 777; ++i) in[i] = inPlace[i] = Sample(u(rng));
    for (int start = 0; start < 777; start += 100) {
        const int n = std::min(100, 777 - start);
        a.process(in.data() + start, out.data() + start, n);
        b.process(inPlace.data() + start, inPlace.data() + start, n);
    }
    EXPECT_EQ(out, inPlace);
}

TEST(Filter, StateIsCutoffAndResonanceAndRetunes) {
    engine::Filter f;
    f.setCutoffResonance(sampleOf(-0.5), sampleOf(0.25));
    auto blob = stateOf(f);
    ASSERT_EQ(blob.size(), 8u);
    engine::Filter copy;
    copy.readState(blob.data());
    EXPECT_EQ(copy.cutoff(), sampleOf(-0.5));
    EXPECT_EQ(copy.resonance(), sampleOf(0.25));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(copy.coefficients()[i], f.coefficients()[i]);
}

// A call decides its rounding from its own inputs alone, but the filter's
// histories run on across calls: the previous call's last two inputs (as
// operands, x >> 10, in Q20) and the operands of its last two outputs enter
// the first two samples of the next call. Here a call of signal ends on the
// given two inputs and a silent call follows, which decays (no correction,
// y's operand |y| / 1024 truncated, less one, with y's sign). The expected
// samples are formed from the first call's observed outputs by that rule.
TEST(Filter, TheLastTwoInputsOfACallEnterTheNextCallsFirstTwoSamples) {
    struct Case {
        const char* name;
        float cutoff, resonance;
        float beforeLast, last;  // the first call's last two inputs
        bool carrying;           // the first call's rule in Q20
    } cases[] = {
        {"open, correcting", 1.0f, -1.0f, 0.5f, -0.25f, false},
        {"open, inputs below the products' reach", 1.0f, -1.0f, 0.0009f, 0.0005f, false},
        {"low, carrying", -0.2f, -1.0f, 0.75f, 0.6f, true},
        {"resonant, carrying", 0.1f, 0.9f, -0.5f, 0.8f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Filter f;
        f.setCutoffResonance(sampleOf(c.cutoff), sampleOf(c.resonance));
        std::int32_t k[5];
        for (int i = 0; i < 5; ++i) k[i] = rawOf(f.coefficients()[i]) >> 10;
        ASSERT_TRUE(k[0] != 0 || k[1] != 0 || k[2] != 0);
        ASSERT_EQ(k[3] + k[4] > 512, c.carrying);

        std::vector<Sample> first = {sampleOf(0.3), sampleOf(-0.7), sampleOf(0.9), sampleOf(0.1),
                                     sampleOf(c.beforeLast), sampleOf(c.last)};
        const std::vector<Sample> firstIn = first;
        f.process(first.data(), first.data(), 6);
        std::vector<Sample> second(4, kZero);
        f.process(second.data(), second.data(), 4);

        if (kFixedPoint) {
            // The first call's output operands, from its outputs by its rule
            // (a fresh filter starts the remainder at 0).
            std::int32_t operand[6], remainder = 0;
            for (int n = 0; n < 6; ++n) {
                const std::int32_t y = rawOf(first[static_cast<std::size_t>(n)]);
                operand[n] = c.carrying ? (y + remainder) >> 10 : y >> 10;
                if (c.carrying) remainder = y + remainder - operand[n] * 1024;
            }
            std::int32_t x1 = rawOf(firstIn[5]) >> 10, x2 = rawOf(firstIn[4]) >> 10;
            std::int32_t y1 = operand[5], y2 = operand[4];
            for (int n = 0; n < 4; ++n) {
                const std::uint32_t sum = static_cast<std::uint32_t>(k[1]) * static_cast<std::uint32_t>(x1) +
                                          static_cast<std::uint32_t>(k[2]) * static_cast<std::uint32_t>(x2) +
                                          static_cast<std::uint32_t>(k[3]) * static_cast<std::uint32_t>(y1) +
                                          static_cast<std::uint32_t>(k[4]) * static_cast<std::uint32_t>(y2);
                const std::int32_t y = static_cast<std::int32_t>(sum);
                EXPECT_EQ(rawOf(second[static_cast<std::size_t>(n)]), y) << "sample " << n;
                const std::int32_t magnitude = std::max((y < 0 ? -y : y) / 1024 - 1, 0);
                x2 = x1, x1 = 0;
                y2 = y1, y1 = y < 0 ? -magnitude : magnitude;
            }
        } else {
            float q[5];
            for (int i = 0; i < 5; ++i) q[i] = static_cast<float>(f.coefficients()[i]);
            float x1 = static_cast<float>(firstIn[5]), x2 = static_cast<float>(firstIn[4]);
            float y1 = static_cast<float>(first[5]), y2 = static_cast<float>(first[4]);
            for (int n = 0; n < 4; ++n) {
                const float y = q[0] * 0.0f + q[1] * x1 + q[2] * x2 + q[3] * y1 + q[4] * y2;
                EXPECT_EQ(static_cast<float>(second[static_cast<std::size_t>(n)]), y) << "sample " << n;
                x2 = x1, x1 = 0.0f;
                y2 = y1, y1 = y;
            }
        }
    }
}

// The Q20 filter one sample at a time, as plainly as it can be written.
// Every operand is floored to 10 fraction bits; per call, with input
// reaching the products, y's dropped part is carried into the next output
// where the feedback sum exceeds 512, and each sum gets back the floors'
// mean error, round(1023 * sum of the floored coefficients / 2048) (k0..k2
// when carrying, all five otherwise); with no input reaching them, y's
// operand is truncated toward zero and one unit further.
struct ReferenceQ20Filter {
    std::int32_t x1 = 0, x2 = 0;  // x[n-1], x[n-2] as operands
    std::int32_t y1 = 0, y2 = 0;  // y[n-1], y[n-2] as operands
    std::int32_t remainder = 0;
    void process(const std::int32_t q[5], const std::vector<std::int32_t>& in, std::vector<std::int32_t>& out) {
        out.clear();
        if (in.empty()) return;  // an empty call changes nothing
        std::int32_t k[5];
        for (int i = 0; i < 5; ++i) k[i] = q[i] >> 10;
        bool input = false;
        for (std::int32_t x : in) input = input || (x >> 10) != 0;
        input = input && (k[0] != 0 || k[1] != 0 || k[2] != 0);
        const bool carry = input && k[3] + k[4] > 512;
        if (!carry) remainder = 0;
        const std::int32_t floored = carry ? k[0] + k[1] + k[2] : k[0] + k[1] + k[2] + k[3] + k[4];
        const std::int32_t correction = input ? static_cast<std::int32_t>(std::floor(1023.0 * floored / 2048.0 + 0.5)) : 0;
        for (std::int32_t x : in) {
            const std::int32_t x0 = x >> 10;
            const std::int64_t sum = std::int64_t{k[0]} * x0 + std::int64_t{k[1]} * x1 + std::int64_t{k[2]} * x2 +
                                     std::int64_t{k[3]} * y1 + std::int64_t{k[4]} * y2 + correction;
            const std::int32_t y = static_cast<std::int32_t>(sum);  // no sum here comes near the wrap
            out.push_back(y);
            x2 = x1, x1 = x0;
            y2 = y1;
            if (carry) {
                y1 = (y + remainder) >> 10;
                remainder = y + remainder - y1 * 1024;
            } else if (input) {
                y1 = y >> 10;
            } else {
                y1 = y / 1024;  // C++ division truncates toward zero
                y1 = y1 > 0 ? y1 - 1 : y1 < 0 ? y1 + 1 : 0;
            }
        }
    }
};

TEST(Filter, FixedPointRoundingFollowsThePerSampleRule) {
    if (!kFixedPoint) GTEST_SKIP() << "the Q20 rounding";
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> blockSize(0, 70), row(0, 127), column(0, 1023), kind(0, 3);
    std::uniform_real_distribution<float> level(-0.9f, 0.9f);
    for (int trial = 0; trial < 40; ++trial) {
        engine::Filter f;
        ReferenceQ20Filter ref;
        for (int block = 0; block < 60; ++block) {
            // Low and high cutoffs, with and without input, in blocks of
            // every length the synth uses.
            const int r = row(rng), c = block % 3 == 0 ? column(rng) % 300 : column(rng);
            f.setCutoffResonance(sampleOf(c / 511.5 - 1.0), sampleOf(r / 63.5 - 1.0));
            std::int32_t q[5];
            for (int i = 0; i < 5; ++i) q[i] = rawOf(f.coefficients()[i]);
            const int n = blockSize(rng);
            const int what = kind(rng);  // 0 silence, 1 below the products' reach, else a signal
            std::vector<Sample> buffer(static_cast<std::size_t>(n));
            std::vector<std::int32_t> in;
            for (Sample& s : buffer) {
                s = what == 0 ? kZero : what == 1 ? Sample(Q20::fromRaw(static_cast<std::int32_t>(level(rng) * 560.0f)))
                                                  : Sample(level(rng));
                in.push_back(rawOf(s));
            }
            std::vector<std::int32_t> expected;
            ref.process(q, in, expected);
            f.process(buffer.data(), buffer.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(rawOf(buffer[static_cast<std::size_t>(i)]), expected[static_cast<std::size_t>(i)])
                    << "trial " << trial << " block " << block << " sample " << i;
        }
    }
}

// A filter holding a signal whose input stops lets its ringing die away to
// silence, at every cutoff and resonance, through one filter or two in
// series: in Q20 to exactly 0, within a quarter of a second. Q20 at every
// entry of the high resonances (where plain truncation toward zero keeps
// rings going) and at every eighth elsewhere; float at a sample.
TEST(Filter, RingingDiesAwayToSilenceEverywhere) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Sample> loud(128), block(64);
    for (int row = 0; row < 128; ++row) {
        const int columnStep = !kFixedPoint ? 64 : row >= 108 ? 1 : 8;
        for (int column = row % columnStep; column < 1024; column += columnStep) {
            engine::Filter first, second;
            first.setCutoffResonance(sampleOf(column / 511.5 - 1.0), sampleOf(row / 63.5 - 1.0));
            second.tuneLike(first);
            for (Sample& s : loud) s = Sample(u(rng) * 0.3f + (column % 2 ? 0.5f : -0.5f));  // with an offset
            first.process(loud.data(), loud.data(), 128);
            second.process(loud.data(), loud.data(), 128);
            bool quiet = false;
            for (int n = 0; n < 11025 / 64 && !quiet; ++n) {
                std::fill(block.begin(), block.end(), kZero);
                first.process(block.data(), block.data(), 64);
                second.process(block.data(), block.data(), 64);
                quiet = std::all_of(block.begin(), block.end(), [](Sample s) {
                    return kFixedPoint ? s == kZero : std::fabs(valueOf(s)) < 1e-6;
                });
            }
            ASSERT_TRUE(quiet) << "row " << row << " column " << column;
        }
    }
}

TEST(Filter, FixedPointCoefficientsAreTheConvertedEntries) {
    if (!kFixedPoint) GTEST_SKIP() << "raw Q20 values";
    engine::Filter f;
    f.setCutoffResonance(kMinusOne, kMinusOne);
    const int bottom[5] = {27, 54, 27, 2076523, -1028057};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rawOf(f.coefficients()[i]), bottom[i]);
    f.setCutoffResonance(kOne, kMinusOne);
    const int top[5] = {622652, 1245305, 622652, -1124789, -317246};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rawOf(f.coefficients()[i]), top[i]);
}

}  // namespace
