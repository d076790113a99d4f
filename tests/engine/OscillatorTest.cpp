#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "BlockState.h"
#include "EngineTestAccess.h"
#include "engine/Oscillator.h"
#include "engine/tables/Tables.h"

using engine::EngineTestAccess;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kTwo;
using fixed::kZero;
using fixed::Sample;
using testsupport::entryOf;
using testsupport::sampleOf;
using testsupport::stateOf;
using testsupport::valueOf;

namespace {

std::vector<Sample> renderOf(engine::Oscillator& o, int count) {
    std::vector<Sample> out(count, kZero);
    o.render(out.data(), out.data(), count, 1);
    return out;
}

TEST(Oscillator, ResetGivesSawAtNote12FullAmplitude) {
    engine::Oscillator o;
    EXPECT_EQ(o.waveform(), engine::Saw);
    EXPECT_EQ(o.transpose(), 0);
    EXPECT_EQ(o.note(), 12);
    EXPECT_EQ(o.amplitude(), kOne);
    EXPECT_EQ(o.width(), kZero);
    EXPECT_EQ(o.polarity(), kOne);
    EXPECT_EQ(o.period(), entryOf(engine::pitchTable[1536].period));
    EXPECT_EQ(o.increment(), entryOf(engine::pitchTable[1536].increment));
}

TEST(Oscillator, SawWrapsOnceAboveOne) {
    engine::Oscillator o;
    EngineTestAccess::setPhase(o, sampleOf(0.99));
    EngineTestAccess::setIncrement(o, sampleOf(0.02));
    const std::vector<Sample> out = renderOf(o, 2);
    EXPECT_EQ(out[0], kOne * sampleOf(0.99));
    const Sample wrapped = (sampleOf(0.99) + sampleOf(0.02)) - kTwo;  // 1.01 wraps to -0.99
    EXPECT_EQ(out[1], kOne * wrapped);
    EXPECT_NEAR(valueOf(wrapped), -0.99, 1e-6);
}

TEST(Oscillator, TriangleReflectsAtTheTopAndTurnsDown) {
    engine::Oscillator o;
    o.setWaveform(engine::Triangle);
    EngineTestAccess::setPhase(o, sampleOf(0.98));
    EngineTestAccess::setIncrement(o, sampleOf(0.02));
    renderOf(o, 1);
    EXPECT_NEAR(valueOf(o.phase()), 0.98, 2e-6);
    EXPECT_LT(o.increment(), kZero);
    EXPECT_EQ(o.increment(), -sampleOf(0.02));
    // Falling from there it reflects at the bottom too and rises again.
    renderOf(o, 60);  // 1.98 down to -1 takes 49.5 samples
    EXPECT_GT(o.increment(), kZero);
}

// The triangle one sample at a time with a single reflection, the way it
// runs while the increment is at most 1.
std::vector<Sample> singleReflectionTriangle(Sample increment, int count) {
    std::vector<Sample> out;
    Sample phase = kZero, step = increment + increment;
    for (int i = 0; i < count; ++i) {
        out.push_back(kOne * phase);
        phase += step;
        // With an increment of at most 1 the step is at most 2. From 1.0 the phase then reaches at
        // most 3.0, which reflects to -1.0, so one reflection keeps it in range.
        if (phase > kOne) {
            // The result is compared bit for bit, so the order of the subtractions and of the
            // float conversions matters.
            phase = Sample(1.0f - static_cast<float>(phase - kOne));
            increment = -increment;
            step = increment + increment;
        } else if (phase < kMinusOne) {
            phase = Sample(-(1.0f - (-1.0f - static_cast<float>(phase))));
            increment = -increment;
            step = increment + increment;
        }
    }
    return out;
}

TEST(Oscillator, TriangleStaysInTheUnitRangeAtEveryPitch) {
    // Up to note 124 (112 an octave up) the increment is at most 1, one
    // reflection a sample is all it takes, and the output is that of the
    // single reflection; above, the phase can cross both bounds in one step.
    struct Case {
        int note, transpose;
        bool incrementAboveOne;
    } cases[] = {{57, 0, false}, {124, 0, false},  {112, 1536, false}, {125, 0, true},
                 {127, 0, true},  {113, 1536, true}, {130, 0, true},      {127, 1536, true}};
    for (const Case& c : cases) {
        engine::Oscillator o;
        o.setWaveform(engine::Triangle);
        o.setTranspose(c.transpose);
        o.setNote(c.note);
        const Sample increment = Sample(engine::pitchTable[std::min(c.note * 128 + c.transpose, engine::kPitchSteps - 1)].increment);
        ASSERT_EQ(increment > kOne, c.incrementAboveOne) << c.note;
        std::vector<Sample> out;
        for (int block = 0; block < 40; ++block) {  // calls of 64, as the synth makes them
            const std::vector<Sample> part = renderOf(o, 64);
            out.insert(out.end(), part.begin(), part.end());
        }
        double peak = 0;
        for (Sample s : out) {
            ASSERT_LE(std::fabs(valueOf(s)), 1.0) << "note " << c.note;
            peak = std::max(peak, std::fabs(valueOf(s)));
        }
        EXPECT_GT(peak, 0.3) << "note " << c.note << " still sounds";
        if (!c.incrementAboveOne) {
            EXPECT_EQ(out, singleReflectionTriangle(increment, 40 * 64)) << c.note;
        }
    }
}

// Above an increment of 1 a step of twice the increment can cross both
// bounds: the phase is folded back at each bound it is past (2 - p above 1,
// -2 - p below -1), the increment's sign flipping at every fold, until it
// lies in [-1, 1]. Exact binary fractions, so both number types give the
// same values; each case is rendered in two calls (3 and 5 samples), the
// direction carrying over.
TEST(Oscillator, TriangleFoldsAtEachBoundItCrossesAboveAnIncrementOfOne) {
    struct Case {
        double increment, phase;
        double out[8];
        double increments[8];  // the increment after each sample
    } cases[] = {
        // 0 + 2.5 = 2.5 -> -0.5; -0.5 - 2.5 = -3 -> 1; 1 + 2.5 = 3.5 -> -1.5 -> -0.5 (two folds) ...
        {1.25, 0.0, {0, -0.5, 1, -0.5, 0, 0.5, -1, 0.5}, {-1.25, 1.25, 1.25, -1.25, 1.25, -1.25, -1.25, 1.25}},
        // 0.25 + 3 = 3.25 -> -1.25 -> -0.75 (two folds) ...
        {1.5, 0.25, {0.25, -0.75, -0.25, 0.75, 0.25, -0.75, -0.25, 0.75}, {1.5, -1.5, -1.5, 1.5, 1.5, -1.5, -1.5, 1.5}},
        // falling: 0.5 - 2.25 = -1.75 -> -0.25 ...
        {-1.125, 0.5, {0.5, -0.25, 0, 0.25, -0.5, 0.75, -1, 0.75}, {1.125, -1.125, 1.125, -1.125, 1.125, -1.125, -1.125, 1.125}},
        // exactly 1: every step lands on 2 or -2 and folds to the phase it left
        {1.0, 0.0, {0, 0, 0, 0, 0, 0, 0, 0}, {-1, 1, -1, 1, -1, 1, -1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.increment);
        engine::Oscillator o;
        o.setWaveform(engine::Triangle);
        EngineTestAccess::setPhase(o, sampleOf(c.phase));
        EngineTestAccess::setIncrement(o, sampleOf(c.increment));
        std::vector<Sample> out = renderOf(o, 3);
        ASSERT_EQ(o.increment(), sampleOf(c.increments[2]));
        const std::vector<Sample> rest = renderOf(o, 5);
        out.insert(out.end(), rest.begin(), rest.end());
        for (int i = 0; i < 8; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], sampleOf(c.out[i])) << "sample " << i;
        EXPECT_EQ(o.increment(), sampleOf(c.increments[7]));
    }
}

TEST(Oscillator, PulseSquareRunsOneThen24Then25And25) {
    engine::Oscillator o;
    o.setWaveform(engine::Pulse);
    EngineTestAccess::setPeriod(o, sampleOf(100.0));
    const std::vector<Sample> out = renderOf(o, 1 + 24 + 25 * 6);
    std::vector<int> runs;
    for (size_t i = 0; i < out.size();) {
        size_t j = i;
        while (j < out.size() && out[j] == out[i]) ++j;
        runs.push_back(static_cast<int>(j - i));
        EXPECT_EQ(out[i], (runs.size() % 2 == 1) ? kOne : kMinusOne) << "run " << runs.size();
        i = j;
    }
    const std::vector<int> expected = {1, 24, 25, 25, 25, 25, 25, 25};
    EXPECT_EQ(runs, expected);
}

TEST(Oscillator, PulseWidthSetsTheDutyOfTheHalves) {
    engine::Oscillator o;
    o.setWaveform(engine::Pulse);
    EngineTestAccess::setPeriod(o, sampleOf(200.0));
    o.setWidth(sampleOf(0.5));  // duty 0.75 of a 100-sample cycle
    const std::vector<Sample> out = renderOf(o, 1000);
    int high = 0;
    for (int i = 100; i < 1000; ++i) high += out[i] > kZero;
    EXPECT_NEAR(high / 900.0, 0.75, 0.02);
}

TEST(Oscillator, SetNoteReadsTheTransposedEntry) {
    struct Case {
        int note, transpose, entry;
    } cases[] = {{69, 1536, 10368}, {69, -1536, 7296}, {57, 0, 7296}, {0, -1536, 0}, {11, -1536, 0},
                 {500, 0, 16383}, {-3, 0, 0}, {127, 1536, 16383}};
    for (const Case& c : cases) {
        engine::Oscillator o;
        o.setTranspose(c.transpose);
        o.setNote(c.note);
        EXPECT_EQ(o.period(), entryOf(engine::pitchTable[c.entry].period)) << c.note << " " << c.transpose;
        EXPECT_EQ(o.increment(), entryOf(engine::pitchTable[c.entry].increment)) << c.note << " " << c.transpose;
    }
}

TEST(Oscillator, SetNoteRestartsPhaseOnlyFromSilence) {
    engine::Oscillator o;
    EngineTestAccess::setPhase(o, sampleOf(0.4));
    o.setAmplitude(sampleOf(0.3));
    o.setNote(40);
    EXPECT_EQ(o.phase(), sampleOf(0.4));
    o.setAmplitude(kZero);
    o.setNote(41);
    EXPECT_EQ(o.phase(), kZero);
}

TEST(Oscillator, TransposeRetunesAtOnceButLoadedStateWaitsForTheNextNote) {
    engine::Oscillator o;
    o.setNote(60);
    o.setTranspose(1536);
    EXPECT_EQ(o.period(), entryOf(engine::pitchTable[60 * 128 + 1536].period));

    engine::Oscillator source;
    source.setTranspose(-1536);
    auto blob = stateOf(source);
    o.readState(blob.data());
    EXPECT_EQ(o.transpose(), -1536);
    EXPECT_EQ(o.period(), entryOf(engine::pitchTable[60 * 128 + 1536].period));
    o.setNote(60);
    EXPECT_EQ(o.period(), entryOf(engine::pitchTable[60 * 128 - 1536].period));
}

TEST(Oscillator, AmplitudeIsClampedWidthIsNot) {
    engine::Oscillator o;
    o.setAmplitude(sampleOf(1.5));
    EXPECT_EQ(o.amplitude(), kOne);
    o.setAmplitude(sampleOf(-3.0));
    EXPECT_EQ(o.amplitude(), kMinusOne);
    o.setWidth(sampleOf(1.5));
    EXPECT_EQ(o.width(), sampleOf(1.5));
}

TEST(Oscillator, AddFormAddsToTheInput) {
    for (int w : {engine::Pulse, engine::Triangle, engine::Saw}) {
        engine::Oscillator a, b;
        a.setWaveform(w);
        b.setWaveform(w);
        a.setNote(50);
        b.setNote(50);
        std::vector<Sample> in(300), added(300), alone(300);
        for (int i = 0; i < 300; ++i) in[i] = sampleOf(0.001 * (i % 17));
        a.render(in.data(), added.data(), 300, 0);
        b.render(in.data(), alone.data(), 300, 1);
        for (int i = 0; i < 300; ++i) ASSERT_EQ(added[i], in[i] + alone[i]) << "waveform " << w << " sample " << i;
    }
}

TEST(Oscillator, ZeroCountRecomputesPulsePolarity) {
    engine::Oscillator o;
    o.setWaveform(engine::Pulse);
    EngineTestAccess::setPolarity(o, kMinusOne);
    o.setAmplitude(sampleOf(0.5));
    Sample dummy = kZero;
    o.render(&dummy, &dummy, 0, 1);
    EXPECT_EQ(o.polarity(), kMinusOne);
    o.setAmplitude(kZero);  // silent: the level has no sign, so the polarity returns to +1
    o.render(&dummy, &dummy, 0, 1);
    EXPECT_EQ(o.polarity(), kOne);
    EXPECT_EQ(dummy, kZero);
}

TEST(Oscillator, WithoutAWaveformItWritesSilenceOrAddsNothing) {
    // The first oscillator's render is all that fills the synth's buffer: it
    // must write every sample whatever the code, or the filter and the delay
    // get what was in the memory before.
    for (int code : {static_cast<int>(engine::NoWaveform), 99, -1, std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(code);
        engine::Oscillator o;
        o.setWaveform(code);
        o.setAmplitude(kOne);
        std::vector<Sample> out(64, sampleOf(0.25));
        o.render(out.data(), out.data(), 64, 1);
        for (Sample s : out) ASSERT_EQ(s, kZero);

        std::vector<Sample> sum(64, sampleOf(0.25));
        o.render(sum.data(), sum.data(), 64, 0);
        for (Sample s : sum) ASSERT_EQ(s, sampleOf(0.25));
        const std::vector<Sample> in(64, sampleOf(-0.5));
        o.render(in.data(), sum.data(), 64, 0);
        for (Sample s : sum) ASSERT_EQ(s, sampleOf(-0.5)) << "in[i] + nothing";
    }
}

TEST(Oscillator, SawAfterAFallingTriangleStillRises) {
    engine::Oscillator o;
    o.setWaveform(engine::Triangle);
    o.setNote(60);
    renderOf(o, 200);
    while (!(o.increment() < kZero)) renderOf(o, 1);
    o.setWaveform(engine::Saw);
    const std::vector<Sample> out = renderOf(o, 20000);
    int rises = 0;
    double sum = 0;
    for (size_t i = 1; i < out.size(); ++i) {
        rises += out[i] > out[i - 1];
        sum += valueOf(out[i]);
        ASSERT_LE(valueOf(out[i]), 1.0);
        ASSERT_GE(valueOf(out[i]), -1.0);
    }
    EXPECT_GT(rises, 19000);
    EXPECT_NEAR(sum / 20000.0, 0.0, 0.05);
}

// Oscillator 1 switched from a falling triangle to the pulse and then to the
// saw, with no note in between: the pulse leaves the phase and the negative
// increment as they were, and the saw takes the increment's magnitude (for
// good) and rises on from the triangle's phase, wrapping once above 1.
TEST(Oscillator, SawAfterTriangleAndPulseRisesOnFromTheTrianglesPhase) {
    engine::Oscillator o;
    o.setWaveform(engine::Triangle);
    EngineTestAccess::setPhase(o, sampleOf(0.875));
    EngineTestAccess::setIncrement(o, sampleOf(0.125));
    renderOf(o, 1);  // 0.875 + 0.25 = 1.125 folds to 0.875, falling
    ASSERT_EQ(o.phase(), sampleOf(0.875));
    ASSERT_EQ(o.increment(), sampleOf(-0.125));
    o.setWaveform(engine::Pulse);
    renderOf(o, 10);
    EXPECT_EQ(o.phase(), sampleOf(0.875));
    EXPECT_EQ(o.increment(), sampleOf(-0.125));
    o.setWaveform(engine::Saw);
    const std::vector<Sample> out = renderOf(o, 5);
    const double expected[5] = {0.875, 1.0, -0.875, -0.75, -0.625};  // 1.0 is not above 1; 1.125 wraps
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[static_cast<std::size_t>(i)], sampleOf(expected[i])) << "sample " << i;
    EXPECT_EQ(o.increment(), sampleOf(0.125));
    o.setWaveform(engine::Triangle);  // and the triangle then rises from the saw's phase
    EXPECT_EQ(renderOf(o, 2)[1], sampleOf(-0.25));
}

TEST(Oscillator, StateBlobHoldsWaveformTransposeWidthAmplitude) {
    engine::Oscillator o;
    o.setWaveform(engine::Pulse);
    o.setTranspose(1536);
    o.setWidth(sampleOf(-0.25));
    o.setAmplitude(sampleOf(0.5));
    auto blob = stateOf(o);
    ASSERT_EQ(blob.size(), 16u);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(blob.data());
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[4] | b[5] << 8, 1536);
    engine::Oscillator copy;
    copy.readState(blob.data());
    EXPECT_EQ(copy.waveform(), engine::Pulse);
    EXPECT_EQ(copy.transpose(), 1536);
    EXPECT_EQ(copy.width(), sampleOf(-0.25));
    EXPECT_EQ(copy.amplitude(), sampleOf(0.5));
}

}  // namespace
