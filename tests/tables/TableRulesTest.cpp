// The table rules themselves: the fast radius search against the reference
// that takes every step, the listed entries and a double-precision search
// against the single-precision rule, the generated tables against the rules,
// and the six-decimal rounding against printing and reading back.
#include "engine/tables/TableRules.h"
#include "engine/tables/Tables.h"
#include "tests/tables/TableTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace {

using tabletest::nearestSixDecimal;
using tabletest::Violations;

struct Entry {
    int resonance;
    int cutoff;
};

// Rows 0, 64 and 127 across the cutoffs (with both sides of 899, where the
// test stops mattering), the lowest cutoffs where the searches are longest
// (about 9,800 steps at [0][0]), and random entries from a fixed seed.
std::vector<Entry> searchSample() {
    std::vector<Entry> sample;
    for (int r : {0, 64, 127}) {
        for (int c : {0, 1, 2, 50, 100, 219, 300, 511, 512, 640, 800, 898, 899, 1000, 1023}) {
            sample.push_back({r, c});
        }
    }
    for (int r : {1, 2, 31, 63, 65, 100, 117, 118, 126}) {
        for (int c = 0; c < 6; ++c) {
            sample.push_back({r, c});
        }
    }
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> resonance(0, engine::kFilterResonanceSteps - 1);
    std::uniform_int_distribution<int> cutoff(0, engine::kFilterCutoffSteps - 1);
    for (int i = 0; i < 300; ++i) {
        sample.push_back({resonance(random), cutoff(random)});
    }
    return sample;
}

TEST(TableRules, FastRadiusSearchTakesTheSameStepsAsTheReference) {
    Violations v;
    for (const Entry& e : searchSample()) {
        const int reference = engine::tablerules::radiusSearchStepsReference(e.resonance, e.cutoff);
        const int fast = engine::tablerules::radiusSearchSteps(e.resonance, e.cutoff);
        if (fast != reference || reference < 1) {
            v.add("[", e.resonance, "][", e.cutoff, "] reference ", reference, " fast ", fast);
        }
    }
    EXPECT_EQ(v.count(), 0) << v.summary();
}

// The reference search takes every step with the stop test in single
// precision; from its step counts the rules must give the listed entries
// exactly, independently of the fast search.
TEST(TableRules, ReferenceSearchGivesTheListedEntries) {
    for (const tabletest::ListedFilterEntry& e : tabletest::kListedFilterEntries) {
        SCOPED_TRACE(testing::Message() << "[" << e.resonance << "][" << e.cutoff << "]");
        const int steps = engine::tablerules::radiusSearchStepsReference(e.resonance, e.cutoff);
        const std::array<float, 5> k = engine::tablerules::filterCoefficients(e.resonance, e.cutoff, steps);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(k[i], e.k[i]) << "k" << i << " after " << steps << " steps";
        }
    }
}

// The float cosines and sines of the points where the response is read are
// taken in double and rounded once. Each double lies far from a halfway point
// between two floats, so any math library whose double cos and sin are within
// a few ulps rounds them to the same floats, the correctly rounded ones, and the
// table does not depend on the library.
TEST(TableRules, ResponsePointsRoundTheSameWithAnyAccurateMathLibrary) {
    constexpr double kDoubleUlpsFromHalfway = 1000.0;  // the closest one is about 85,000 away
    const auto halfwayDistanceInUlps = [](double value) {
        const float nearest = static_cast<float>(value);
        double distance = std::numeric_limits<double>::infinity();
        for (float neighbour : {std::nextafter(nearest, -2.0f), std::nextafter(nearest, 2.0f)}) {
            const double halfway = (double{nearest} + double{neighbour}) / 2.0;
            distance = std::min(distance, std::fabs(value - halfway));
        }
        return distance / (std::nextafter(std::fabs(value), 2.0) - std::fabs(value));
    };
    Violations v;
    for (int c = 0; c < engine::kFilterCutoffSteps; ++c) {
        const engine::tablerules::FilterDesign d = engine::tablerules::filterDesign(0, c);
        std::vector<double> omegas{d.theta};  // the gain is read at theta
        if (!d.testAlwaysPasses) {
            omegas.push_back(d.testOmega);
        }
        for (double omega : omegas) {
            const double w = static_cast<float>(omega);
            const double cosine = std::cos(w);
            const double sine = std::sin(w);
            const engine::tablerules::ResponsePoint e = engine::tablerules::responsePoint(omega);
            if (halfwayDistanceInUlps(cosine) < kDoubleUlpsFromHalfway ||
                halfwayDistanceInUlps(sine) < kDoubleUlpsFromHalfway || e.re != static_cast<float>(cosine) ||
                e.im != -static_cast<float>(sine)) {
                v.add("cutoff ", c, " w ", w, ": cos ", cosine, " sin ", sine);
            }
        }
    }
    EXPECT_EQ(v.count(), 0) << v.summary();
}

// The same search with the response in double precision (std::complex, any
// reasonable evaluation) stops within a step or a few of the single-precision
// one. That moves k3 and k4 by at most 9e-5, k0 and k2 by 8e-6 and k1 by
// 1.6e-5, and from cutoff 640 up every value by at most 2e-6 (differences in
// units of the sixth decimal). A fault in the float evaluation that the listed
// entries do not reveal would break these bounds somewhere.
TEST(TableRules, SinglePrecisionEntriesStayCloseToADoublePrecisionSearch) {
    using Complex = std::complex<double>;
    const auto response = [](Complex e, double k3, double k4) {
        return std::abs((1.0 + e) * (1.0 + e) / (1.0 - k3 * e - k4 * e * e));
    };
    const auto doubleEntry = [&](int r, int c) {
        const engine::tablerules::FilterDesign d = engine::tablerules::filterDesign(r, c);
        const Complex atTest = std::polar(1.0, -2.5 * d.theta);
        const Complex atPole = std::polar(1.0, -d.theta);
        const Complex atDc = 1.0;
        float x = 0.0f;
        for (int step = 1; step <= 20000; ++step) {
            x = x + 0.0001f;
            const float radius = engine::tablerules::searchRadius(d.baseRadius, x);
            const float k3 = engine::tablerules::filterK3(radius, d.cosTheta);
            const float k4 = engine::tablerules::filterK4(radius);
            if (d.testAlwaysPasses || response(atTest, k3, k4) <= 0.7 * response(atDc, k3, k4)) {
                const double gain = 1.0 / std::max(response(atDc, k3, k4), response(atPole, k3, k4));
                return std::optional(std::array<float, 5>{nearestSixDecimal(gain), nearestSixDecimal(2.0 * gain),
                                                          nearestSixDecimal(gain), nearestSixDecimal(k3),
                                                          nearestSixDecimal(k4)});
            }
        }
        return std::optional<std::array<float, 5>>{};
    };
    constexpr long kLowCutoffUnits[5] = {8, 16, 8, 90, 90};
    constexpr long kHighCutoffUnits = 2;  // from cutoff 640

    std::vector<Entry> sample;
    for (int r : {0, 64, 127}) {
        for (int c = 0; c < engine::kFilterCutoffSteps; c += 4) {
            sample.push_back({r, c});
        }
    }
    std::mt19937 random(5);
    std::uniform_int_distribution<int> resonance(0, engine::kFilterResonanceSteps - 1);
    std::uniform_int_distribution<int> cutoff(0, engine::kFilterCutoffSteps - 1);
    for (int i = 0; i < 200; ++i) {
        sample.push_back({resonance(random), cutoff(random)});
    }

    Violations v;
    int identical = 0;
    for (const Entry& e : sample) {
        const std::array<float, 5> single = engine::tablerules::filterCoefficients(e.resonance, e.cutoff);
        const std::optional<std::array<float, 5>> found = doubleEntry(e.resonance, e.cutoff);
        if (!found) {
            v.add("[", e.resonance, "][", e.cutoff, "]: the double-precision search never stops");
            continue;
        }
        const std::array<float, 5>& reference = *found;
        identical += single == reference ? 1 : 0;
        for (int i = 0; i < 5; ++i) {
            const long units = std::labs(std::lround((double{single[i]} - double{reference[i]}) * 1e6));
            const long allowed = e.cutoff >= 640 ? kHighCutoffUnits : kLowCutoffUnits[i];
            if (units > allowed) {
                v.add("[", e.resonance, "][", e.cutoff, "] k", i, " ", single[i], " against ", reference[i]);
            }
        }
    }
    EXPECT_EQ(v.count(), 0) << v.summary();
    // Most entries come out the same either way (about 96% of the whole table).
    EXPECT_GT(identical, static_cast<int>(sample.size()) * 9 / 10);
}

// 2.5 f reaches 22,050 Hz between cutoffs 898 and 899; from there on the stop
// test is not evaluated at all.
TEST(TableRules, StopTestIsSkippedFromCutoff899) {
    for (int r : {0, 127}) {
        EXPECT_FALSE(engine::tablerules::filterDesign(r, 898).testAlwaysPasses) << "row " << r;
        EXPECT_TRUE(engine::tablerules::filterDesign(r, 899).testAlwaysPasses) << "row " << r;
    }
}

// The generated source must hold exactly what the rules compute: this catches
// a fault in how the generator writes or orders the values.
TEST(TableRules, GeneratedTablesHoldExactlyWhatTheRulesCompute) {
    Violations v;
    for (int r = 0; r < engine::kFilterResonanceSteps; ++r) {
        for (int c = 0; c < engine::kFilterCutoffSteps; ++c) {
            const std::array<float, 5> k = engine::tablerules::filterCoefficients(r, c);
            if (std::memcmp(k.data(), engine::filterTable[r][c], sizeof k) != 0) {
                v.add("filterTable[", r, "][", c, "]");
            }
        }
    }
    for (int i = 0; i < engine::kRateSteps; ++i) {
        if (engine::tablerules::envelopeRate(i) != engine::envelopeRateTable[i]) {
            v.add("envelopeRateTable[", i, "]");
        }
        if (engine::tablerules::lfoRate(i) != engine::lfoRateTable[i]) {
            v.add("lfoRateTable[", i, "]");
        }
    }
    for (int k = 0; k < engine::kPitchSteps; ++k) {
        const engine::PitchEntry entry = engine::tablerules::pitchEntry(k);
        if (entry.period != engine::pitchTable[k].period || entry.increment != engine::pitchTable[k].increment) {
            v.add("pitchTable[", k, "]");
        }
    }
    EXPECT_EQ(v.count(), 0) << v.summary();
}

TEST(TableRules, SixDecimalRoundingOfListedCases) {
    struct Case {
        double value;
        float rounded;
    };
    constexpr Case kCases[] = {
        {0.0000262, 0.000026f},           // the gain at [0][0]
        {0.0078125, 0.007812f},           // 2^-7: an exact tie, to even
        {0.0234375, 0.023438f},           // 3 * 2^-7: an exact tie, to even
        {-0.0078125, -0.007812f},
        {2696.98388671875, 2696.983887f}, // the float period of C0
        {2.0, 2.0f},
        {1.13776549, 1.137765f},
        {1.13776551, 1.137766f},
        {-0.3025504, -0.302550f},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(engine::tablerules::roundToSixDecimals(c.value), c.rounded) << c.value;
    }
    // A value that rounds to zero keeps its sign, as the printed "-0.000000" does.
    EXPECT_TRUE(std::signbit(engine::tablerules::roundToSixDecimals(-0.0000004)));
}

// Random doubles and floats over the magnitudes the tables hold, and values
// within a few ulps of the halfway points, where the quick path must hand over
// to the exact one.
TEST(TableRules, SixDecimalRoundingAgreesWithPrintingAndReadingBack) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-24, 13);
    std::uniform_int_distribution<long long> decimal(-4000000000LL, 4000000000LL);
    std::vector<double> values;
    for (int i = 0; i < 50000; ++i) {
        const double value = std::ldexp(mantissa(random), exponent(random));
        values.push_back(value);
        values.push_back(static_cast<float>(value));
        const double halfway = (static_cast<double>(decimal(random)) + 0.5) / 1e6;
        double near = std::nextafter(std::nextafter(halfway, -1e9), -1e9);
        for (int n = 0; n < 5; ++n) {
            values.push_back(near);
            near = std::nextafter(near, 1e9);
        }
    }
    Violations v;
    for (double value : values) {
        const float fast = engine::tablerules::roundToSixDecimals(value);
        const float exact = nearestSixDecimal(value);
        if (std::memcmp(&fast, &exact, sizeof fast) != 0) {
            v.add(value, ": ", fast, " instead of ", exact);
        }
    }
    EXPECT_EQ(v.count(), 0) << v.summary();
}

}  // namespace
