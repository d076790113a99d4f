/*
 * Drives an engine::Envelope one step at a time and checks its stage, level and looked-up rates.
 * Gate calls only change the stage and starting level; each step() then moves the output by rate *
 * 64, the block size given to the constructor. Cases that begin mid-flight place level and stage
 * through EngineTestAccess::setOutput, which leaves the rates alone, so the setters supply those.
 * Comparisons are exact, so expected values go through the same Sample conversion as the engine's.
 */
#include <gtest/gtest.h>

#include "BlockState.h"
#include "EngineTestAccess.h"
#include "engine/Envelope.h"
#include "engine/StateBytes.h"
#include "engine/tables/Tables.h"

using engine::EngineTestAccess;
using fixed::kFixedPoint;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::Sample;
using fixed::tableIndex;
using testsupport::entryOf;
using testsupport::sampleOf;
using testsupport::stateOf;

namespace {

TEST(Envelope, ResetIsIdleAtMinusOneWithFastStagesAndFullSustain) {
    engine::Envelope e(64);
    EXPECT_EQ(e.stage(), engine::Idle);
    EXPECT_EQ(e.output(), kMinusOne);
    EXPECT_EQ(e.attack(), kMinusOne);
    EXPECT_EQ(e.sustain(), kOne);
    EXPECT_EQ(e.attackRate(), entryOf(2.0f));
}

TEST(Envelope, RateLookupTruncatesAndClampsTheIndex) {
    struct Case {
        float control;
        int index;
    } cases[] = {{-1.0f, 0}, {1.0f, 127}, {0.999f, 126}, {1.5f, 127}, {-4.0f, 0}, {0.0f, 63}};
    for (const Case& c : cases) {
        engine::Envelope e(64);
        e.setAttack(sampleOf(c.control));
        EXPECT_EQ(e.attack(), sampleOf(c.control)) << "the control is kept unclamped";
        EXPECT_EQ(e.attackRate(), entryOf(engine::envelopeRateTable[c.index])) << c.control;
    }
}

TEST(Envelope, FastAttackOvershootsClampsToOneAndDecays) {
    engine::Envelope e(64);
    e.gateOn();
    EXPECT_EQ(e.output(), kMinusOne);
    EXPECT_EQ(e.stage(), engine::Attack);
    e.step();  // -1 + 2.0 * 64 = 127, clamped
    EXPECT_EQ(e.output(), kOne);
    EXPECT_EQ(e.stage(), engine::Decay);
    e.step();  // sustain 1.0: the decay ends at once
    EXPECT_EQ(e.output(), kOne);
    EXPECT_EQ(e.stage(), engine::Sustain);
}

TEST(Envelope, SustainIsClampedAndFollowedDuringTheHold) {
    engine::Envelope e(64);
    e.setSustain(sampleOf(1.5));
    EXPECT_EQ(e.sustain(), kOne);
    EXPECT_EQ(e.sustainLevel(), kOne);
    e.setSustain(sampleOf(-2.0));
    EXPECT_EQ(e.sustainLevel(), kMinusOne);

    e.setSustain(sampleOf(-0.5));
    // Aiming at 4.5 rather than 4 keeps a small conversion error from moving the truncated index
    // to 3.
    e.setDecay(sampleOf(4.5 / 63.5 - 1.0));  // index 4: about 0.47 a step
    e.gateOn();
    e.step();
    // The first step reaches 1.0 at the default attack and enters Decay; this one falls to about
    // 0.53, still above the sustain of -0.5.
    e.step();
    ASSERT_EQ(e.stage(), engine::Decay);
    const Sample during = e.output();
    e.setSustain(sampleOf(0.9));  // above the falling output: the next step jumps up to it
    ASSERT_GT(sampleOf(0.9), during);
    e.step();
    EXPECT_EQ(e.stage(), engine::Sustain);
    EXPECT_EQ(e.output(), sampleOf(0.9));
    e.setSustain(sampleOf(0.1));
    e.step();
    EXPECT_EQ(e.output(), sampleOf(0.1));
}

TEST(Envelope, GatesRestartHardAndReleaseFromTheLevelReached) {
    engine::Envelope e(64);
    e.setRelease(sampleOf(0.5));
    EngineTestAccess::setOutput(e, sampleOf(0.4), engine::Release);
    e.gateOn();
    EXPECT_EQ(e.output(), kMinusOne);
    EXPECT_EQ(e.stage(), engine::Attack);

    e.setAttack(sampleOf(0.5));
    EngineTestAccess::setOutput(e, sampleOf(-0.2), engine::Attack);
    e.gateOff();
    EXPECT_EQ(e.stage(), engine::Release);
    e.step();
    // Formed in Sample arithmetic, so the fixed build truncates the expectation just as it does
    // the step.
    EXPECT_EQ(e.output(), sampleOf(-0.2) - e.releaseRate() * 64);

    engine::Envelope idle(64);
    idle.gateOff();  // nothing sounding: one release step, back to Idle
    idle.step();
    EXPECT_EQ(idle.stage(), engine::Idle);
    EXPECT_EQ(idle.output(), kMinusOne);
}

// The sweep from 1 to -1 is 2097152 raw units; at 9 * 64 = 576 a step that takes 3640.9, hence
// 3641 steps. In float, 3473 steps of 64 samples are about 5.04 seconds at 44100 Hz.
TEST(Envelope, SlowestReleaseTakesAboutFiveSeconds) {
    engine::Envelope e(64);
    e.setRelease(kOne);
    EngineTestAccess::setOutput(e, kOne, engine::Release);
    int steps = 0;
    // The cap turns a release that never ends into a failure instead of a hang.
    while (e.stage() == engine::Release && steps < 10000) {
        e.step();
        ++steps;
    }
    EXPECT_EQ(e.output(), kMinusOne);
    // The fixed-point rate is truncated to 9 raw units, so its sweep is longer.
    EXPECT_EQ(steps, kFixedPoint ? 3641 : 3473);
}

TEST(Envelope, SetStateReDerivesRatesAndClampsSustain) {
    engine::Envelope source(64);
    source.setAdsr(sampleOf(0.25), sampleOf(-0.5), kOne, sampleOf(0.75));
    auto blob = stateOf(source);
    // Four controls of four bytes each, in setAdsr's order, which puts sustain at offset 8.
    ASSERT_EQ(blob.size(), 16u);
    engine::putSample(blob.data() + 8, sampleOf(3.0));  // sustain beyond the range
    engine::Envelope e(64);
    EngineTestAccess::setOutput(e, sampleOf(0.3), engine::Decay);
    e.readState(blob.data());
    EXPECT_EQ(e.attack(), sampleOf(0.25));
    EXPECT_EQ(e.attackRate(), entryOf(engine::envelopeRateTable[tableIndex(sampleOf(0.25), 128)]));
    EXPECT_EQ(e.releaseRate(), entryOf(engine::envelopeRateTable[tableIndex(sampleOf(0.75), 128)]));
    EXPECT_EQ(e.sustain(), kOne);
    EXPECT_EQ(e.sustainLevel(), kOne);
    EXPECT_EQ(e.stage(), engine::Decay);  // the running stage and level are kept
    EXPECT_EQ(e.output(), sampleOf(0.3));
}

}  // namespace
