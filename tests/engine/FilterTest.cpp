#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestAccess.h"
#include "engine/Filter.h"
#include "engine/tables/Tables.h"

namespace {

void expectEntry(const Filter& f, int row, int column) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(f.coefficients()[i], entryOf(filterTable[row][column][i])) << "entry " << row << "," << column << " k" << i;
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
        Filter f;
        f.setCutoffResonance(sampleOf(c.cutoff), sampleOf(c.resonance));
        expectEntry(f, c.row, c.column);
        EXPECT_EQ(f.cutoff(), sampleOf(c.storedCutoff));
        EXPECT_EQ(f.resonance(), sampleOf(c.storedResonance));
    }
}

TEST(Filter, OpenFilterPassesDcAfterRinging) {
    Filter f;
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
    Filter a, b;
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
    Filter f;
    f.setCutoffResonance(sampleOf(-0.5), sampleOf(0.25));
    int size = 0;
    auto blob = f.state(&size);
    ASSERT_EQ(size, 8);
    Filter copy;
    copy.setState(blob.get());
    EXPECT_EQ(copy.cutoff(), sampleOf(-0.5));
    EXPECT_EQ(copy.resonance(), sampleOf(0.25));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(copy.coefficients()[i], f.coefficients()[i]);
}

// A filter holding a signal whose cutoff drops to the very bottom lets its
// ringing die away; the output ends in silence and stays there.
TEST(Filter, RingingDiesAwayAtTheLowestCutoffs) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int row : {0, 40, 64, 117, 118, 127}) {
        for (float cutoff : {-1.0f, -0.8f, -0.6f}) {
            for (int trial = 0; trial < 8; ++trial) {
                Filter f;
                f.setCutoffResonance(sampleOf(-0.2), sampleOf(row / 63.5 - 1.0));
                std::vector<Sample> buffer(512);
                for (Sample& s : buffer) s = Sample(u(rng) * 0.5f - 0.45f);  // mostly negative signal
                f.process(buffer.data(), buffer.data(), 512);
                f.setCutoffResonance(Sample(cutoff), sampleOf(row / 63.5 - 1.0));
                std::vector<Sample> silence(44100, kZero);
                f.process(silence.data(), silence.data(), 44100);
                EXPECT_LT(std::fabs(valueOf(silence.back())), 1e-6) << "row " << row << " cutoff " << cutoff;
                if (kFixedPoint) {
                    EXPECT_EQ(silence.back(), kZero) << "row " << row << " cutoff " << cutoff;
                }
            }
        }
    }
}

TEST(Filter, FixedPointCoefficientsAreTheConvertedEntries) {
    if (!kFixedPoint) GTEST_SKIP() << "raw Q20 values";
    Filter f;
    f.setCutoffResonance(kMinusOne, kMinusOne);
    const int bottom[5] = {27, 54, 27, 2076523, -1028057};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rawOf(f.coefficients()[i]), bottom[i]);
    f.setCutoffResonance(kOne, kMinusOne);
    const int top[5] = {622652, 1245305, 622652, -1124789, -317246};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rawOf(f.coefficients()[i]), top[i]);
}

}  // namespace
