// Properties that hold for every entry of the generated filter table: the
// low-pass shape of the numerator, the pole angle, the radius once the search
// stops at once, the stability of every pole pair and the gain normalisation.
#include "engine/tables/Tables.h"
#include "tests/tables/TableTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using tabletest::nearestSixDecimal;
using tabletest::Violations;

// How far a stored value can lie from the exact value its rule computed from:
// the rule rounds to float (half an ulp), the six-decimal rounding adds 5e-7
// and storing the decimal as a float adds another half ulp. Half an ulp is at
// most 2^-24 below 1 and 2^-23 below 2.
constexpr double kErrorBelowOne = 5e-7 + 2 * 0x1p-25;
constexpr double kErrorBelowTwo = 5e-7 + 2 * 0x1p-24;

double poleAngle(int cutoff) {
    const double frequency = 20.0 * std::exp2(10.0 * cutoff / 1023.0);
    return 2.0 * std::numbers::pi * frequency / 44100.0;
}

double dcGain(const float* k) {
    return (double{k[0]} + double{k[1]} + double{k[2]}) / (1.0 - double{k[3]} - double{k[4]});
}

template <typename Check>
Violations checkEveryEntry(Check check) {
    Violations violations;
    for (int r = 0; r < engine::kFilterResonanceSteps; ++r) {
        for (int c = 0; c < engine::kFilterCutoffSteps; ++c) {
            check(r, c, engine::filterTable[r][c], violations);
        }
    }
    return violations;
}

TEST(FilterTableProperties, EveryValueIsASixDecimalNumber) {
    const Violations v = checkEveryEntry([](int r, int c, const float* k, Violations& out) {
        for (int i = 0; i < 5; ++i) {
            if (nearestSixDecimal(k[i]) != k[i]) {
                out.add("[", r, "][", c, "] k", i, " = ", k[i]);
            }
        }
    });
    EXPECT_EQ(v.count(), 0) << v.summary();
}

// k0 = g, k1 = 2 g, k2 = g, each rounded on its own: k2 is k0 exactly, and k1
// is twice k0 give or take one in the sixth decimal.
TEST(FilterTableProperties, NumeratorIsOneTwoOneUpToTheRounding) {
    const Violations v = checkEveryEntry([](int r, int c, const float* k, Violations& out) {
        const long k0 = std::lround(double{k[0]} * 1e6);
        const long k1 = std::lround(double{k[1]} * 1e6);
        if (k[2] != k[0] || std::labs(k1 - 2 * k0) > 1 || k0 <= 0) {
            out.add("[", r, "][", c, "] k0 ", k[0], " k1 ", k[1], " k2 ", k[2]);
        }
    });
    EXPECT_EQ(v.count(), 0) << v.summary();
}

// Poles strictly inside the unit circle: 0 < -k4 < 1 (the radius squared) and
// |k3| < 1 - k4.
TEST(FilterTableProperties, EveryPolePairIsStable) {
    const Violations v = checkEveryEntry([](int r, int c, const float* k, Violations& out) {
        if (!(k[4] < 0.0f && k[4] > -1.0f && std::fabs(k[3]) < 1.0f - k[4])) {
            out.add("[", r, "][", c, "] k3 ", k[3], " k4 ", k[4]);
        }
    });
    EXPECT_EQ(v.count(), 0) << v.summary();
}

// acos(k3 / (2 sqrt(-k4))) is the pole angle theta of the entry's cutoff. The
// tolerance is the rounding itself: k3 and k4 may each be off by the error
// bound above, which gives an interval of possible cosines; theta must lie in
// the interval of angles it maps to. Near DC (theta = 0.0029 at cutoff 0) the
// arccosine is steep and the interval is wide; at the top it is about 1e-5.
TEST(FilterTableProperties, PoleAngleIsTheCutoffFrequency) {
    const Violations v = checkEveryEntry([](int r, int c, const float* k, Violations& out) {
        const double e3 = kErrorBelowTwo;
        const double e4 = kErrorBelowOne;
        double lowest = 1.0;
        double highest = -1.0;
        const double k3Stored = k[3];
        const double k4Stored = k[4];
        for (double k3 : {k3Stored - e3, k3Stored + e3}) {
            for (double radiusSquared : {-k4Stored - e4, -k4Stored + e4}) {
                const double cosine = k3 / (2.0 * std::sqrt(radiusSquared));
                lowest = std::min(lowest, cosine);
                highest = std::max(highest, cosine);
            }
        }
        const double theta = poleAngle(c);
        const double smallest = std::acos(std::min(highest, 1.0)) - 1e-12;
        const double largest = std::acos(std::max(lowest, -1.0)) + 1e-12;
        if (!(theta >= smallest && theta <= largest)) {
            out.add("[", r, "][", c, "] theta ", theta, " outside [", smallest, ", ", largest, "]");
        }
    });
    EXPECT_EQ(v.count(), 0) << v.summary();
}

// Once the radius search stops at its first step, every higher cutoff in the
// row stops there too, and k4 is -R^2 for R = Rres + 0.0001 (1 - Rres). From
// cutoff 899 (2.5 f >= 22050 Hz) every row stops at once.
TEST(FilterTableProperties, K4KeepsItsFirstStepValueUpToTheTopCutoff) {
    struct Listed {
        int resonance;
        float k4;
    };
    constexpr Listed kListed[] = {{0, -0.302550f}, {64, -0.595606f}, {127, -0.980102f}};

    for (int r = 0; r < engine::kFilterResonanceSteps; ++r) {
        const double baseRadius = 0.55 + 0.44 * r / 127.0;
        const float radius = static_cast<float>(baseRadius + (1.0 - baseRadius) * double{0.0001f});
        const float firstStepK4 = nearestSixDecimal(-(radius * radius));

        int start = 0;
        while (start < engine::kFilterCutoffSteps && engine::filterTable[r][start][4] != firstStepK4) {
            ++start;
        }
        EXPECT_LE(start, 899) << "row " << r;
        for (int c = start; c < engine::kFilterCutoffSteps; ++c) {
            ASSERT_EQ(engine::filterTable[r][c][4], firstStepK4) << "row " << r << " cutoff " << c;
        }
        for (const Listed& listed : kListed) {
            if (listed.resonance == r) {
                EXPECT_EQ(firstStepK4, listed.k4) << "row " << r;
            }
        }
    }
}

// In row 0 the poles are weak and the DC gain is the one normalised to 1; it
// moves only by the rounding of the five values, which the denominator
// 1 - k3 - k4 magnifies at low cutoffs (about 1e-4 at cutoff 0, so about 2%).
TEST(FilterTableProperties, DcGainIsOneInTheLeastResonantRow) {
    Violations v;
    for (int c = 0; c < engine::kFilterCutoffSteps; ++c) {
        const float* k = engine::filterTable[0][c];
        const double gain = dcGain(k);
        const double numeratorError = 2 * kErrorBelowOne + kErrorBelowTwo;
        const double denominatorError = kErrorBelowTwo + kErrorBelowOne;
        const double tolerance = (numeratorError + gain * denominatorError) / (1.0 - double{k[3]} - double{k[4]});
        if (!(std::fabs(gain - 1.0) <= tolerance)) {
            v.add("cutoff ", c, ": DC gain ", gain, ", tolerance ", tolerance);
        }
    }
    EXPECT_EQ(v.count(), 0) << v.summary();
}

// In row 127 the resonance peak is normalised to 1 instead, so the DC gain
// falls well below it.
TEST(FilterTableProperties, DcGainFallsBelowOneWhereTheResonancePeakIsNormalised) {
    EXPECT_NEAR(dcGain(engine::filterTable[127][932]), 0.020, 0.0005);
    EXPECT_NEAR(dcGain(engine::filterTable[127][1023]), 0.091, 0.0005);
}

// The fixed-point filter keeps 10 fraction bits of each coefficient, so an
// input coefficient below 2^-10 vanishes there. k1 (the largest) first reaches
// 2^-10 at cutoff 219 in rows 0 to 117, at 259 in row 118 and at 523 in row
// 127, and stays above it from there on.
TEST(FilterTableProperties, InputGainReaches2ToMinus10AtTheKnownCutoffs) {
    struct Case {
        int resonance;
        int cutoff;
    };
    constexpr Case kCases[] = {{0, 219}, {64, 219}, {117, 219}, {118, 259}, {127, 523}};
    constexpr float kSmallest = 0x1p-10f;
    for (const Case& c : kCases) {
        int first = 0;
        while (first < engine::kFilterCutoffSteps && engine::filterTable[c.resonance][first][1] < kSmallest) {
            ++first;
        }
        EXPECT_EQ(first, c.cutoff) << "row " << c.resonance;
        for (int i = first; i < engine::kFilterCutoffSteps; ++i) {
            ASSERT_GE(engine::filterTable[c.resonance][i][1], kSmallest) << "row " << c.resonance << " cutoff " << i;
        }
    }
}

}  // namespace
