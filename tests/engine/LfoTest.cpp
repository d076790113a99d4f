/*
 * Pins the LFO's rate lookup, its triangle motion between -1 and 1, and its saved state. Tests
 * either step it from reset or place value, speed and direction directly through the test access.
 * The 64 given to each LFO is the number of samples one step covers.
 */
#include <gtest/gtest.h>

#include "BlockState.h"
#include "EngineTestAccess.h"
#include "engine/Lfo.h"
#include "engine/tables/Tables.h"

using engine::EngineTestAccess;
using fixed::kHalf;
using fixed::kOne;
using fixed::kZero;
using fixed::Sample;
using testsupport::entryOf;
using testsupport::sampleOf;
using testsupport::stateOf;
using testsupport::valueOf;

namespace {

TEST(Lfo, RateReadsTheTableAtTheNegatedControl) {
    struct Case {
        // The indexes fit (1 - control) / 2 * 127, truncated: 0.5 gives 31.75, hence 31. Beyond
        // the unit range the index stops at the table's end, while rate() still returns the
        // control unclamped.
        float control;
        int index;
    } cases[] = {{1.0f, 0}, {-1.0f, 127}, {0.5f, 31}, {3.0f, 0}, {-3.0f, 127}, {0.0f, 63}};
    for (const Case& c : cases) {
        engine::Lfo l(64);
        l.setRate(sampleOf(c.control));
        EXPECT_EQ(l.rate(), sampleOf(c.control));
        EXPECT_EQ(l.speed(), entryOf(engine::lfoRateTable[c.index])) << c.control;
    }
}

TEST(Lfo, ResetStartsAtZeroRisingAtRateHalf) {
    engine::Lfo l(64);
    EXPECT_EQ(l.value(), kZero);
    EXPECT_EQ(l.rising(), 1);
    EXPECT_EQ(l.rate(), kHalf);
    l.step();
    EXPECT_EQ(l.value(), entryOf(engine::lfoRateTable[31]) * 64);
}

TEST(Lfo, ReflectsAtBothBounds) {
    engine::Lfo l(64);
    const Sample speed = sampleOf(0.1 / 64);
    // 0.98 + 0.1 = 1.08 is 0.08 past the top and comes back to 0.92, now falling.
    EngineTestAccess::setValue(l, sampleOf(0.98), speed, 1);
    l.step();
    EXPECT_NEAR(valueOf(l.value()), 0.98 + 0.1 - 2 * (0.98 + 0.1 - 1.0), 5e-5);
    EXPECT_EQ(l.rising(), 0);
    EngineTestAccess::setValue(l, sampleOf(-0.95), speed, 0);
    l.step();
    EXPECT_NEAR(valueOf(l.value()), -0.95, 5e-5);  // the speed is truncated to whole raw units in Q20
    EXPECT_EQ(l.rising(), 1);
    EngineTestAccess::setValue(l, kOne, kZero, 1);  // at the bound itself: no reflection
    l.step();
    EXPECT_EQ(l.value(), kOne);
    EXPECT_EQ(l.rising(), 1);
}

TEST(Lfo, FullCycleAtTheFastestRateLasts1764Samples) {
    engine::Lfo l(64);
    l.setRate(kOne);
    // 4.0 units at 0.002268 per sample: about 1,764 samples, 27.6 control steps.
    int crossings = 0;
    Sample previous = l.value();
    // Ten cycles take about 275.6 steps, so 280 steps leave room for the tenth crossing but not an
    // eleventh. The start at zero is not counted, as nothing negative precedes it.
    for (int step = 0; step < 28 * 10; ++step) {
        l.step();
        if (previous < kZero && !(l.value() < kZero)) ++crossings;
        previous = l.value();
    }
    EXPECT_EQ(crossings, 10);
}

TEST(Lfo, StateIsTheRate) {
    engine::Lfo l(64);
    l.setRate(sampleOf(-0.75));
    auto blob = stateOf(l);
    // Four bytes hold the rate alone; the speed must be derived again on loading, which the last
    // check confirms.
    ASSERT_EQ(blob.size(), 4u);
    engine::Lfo copy(64);
    copy.readState(blob.data());
    EXPECT_EQ(copy.rate(), sampleOf(-0.75));
    EXPECT_EQ(copy.speed(), l.speed());
}

}  // namespace
