// Where the fixed-point build sounds different from the float build, by
// design: its rates, products and conversions are truncated to whole raw
// units. Each row gives both results side by side.
#include <vector>

#include <gtest/gtest.h>

#include "EngineTestAccess.h"
#include "engine/Synth.h"
#include "engine/tables/Tables.h"

using engine::EngineTestAccess;
using fixed::kFixedPoint;
using fixed::kHalf;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using fixed::Q20;
using fixed::Sample;
using testsupport::entryOf;
using testsupport::rawOf;
using testsupport::sampleOf;
using testsupport::valueOf;

namespace {

// One row of the comparison: kFixedPoint picks which result applies, and the tolerance serves both
// builds.
struct Difference {
    const char* what;
    double floatResult;
    double fixedResult;
    double tolerance;
};

double lowPulseCycle() {
    // Note 0 has a period of 2696.98 samples; Q20 holds at most 2048.
    engine::Oscillator o;
    o.setWaveform(engine::Pulse);
    o.setNote(0);
    std::vector<Sample> out(20000);
    o.render(out.data(), out.data(), 20000, 1);
    int first = -1, last = -1, cycles = 0;
    for (int i = 1; i < 20000; ++i) {
        if (out[i - 1] < kZero && out[i] > kZero) {
            // The first crossing only opens the measurement; each later one completes a cycle, so
            // last - first spans exactly that many.
            if (first < 0) first = i;
            else ++cycles;
            last = i;
        }
    }
    // Fewer than two crossings give 0.0, which fails the comparison without dividing by zero.
    return cycles ? double(last - first) / cycles : 0.0;
}

// In Q20, 0.1 is 104857 raw, and each operand loses its low 10 bits before multiplying: 102 * 102
// = 10404 raw, about 0.0099.
double tenthSquared() { return valueOf(sampleOf(0.1) * sampleOf(0.1)); }

double lowestFilterRingingAfterASecond() {
    engine::Filter f;
    f.setCutoffResonance(sampleOf(-0.2), kMinusOne);
    std::vector<Sample> buffer(512, sampleOf(-0.6));
    f.process(buffer.data(), buffer.data(), 512);
    // Retuning keeps the histories, so the lowest filter starts ringing from the level the first
    // call built up.
    f.setCutoffResonance(kMinusOne, kMinusOne);
    std::vector<Sample> silence(2000, kZero);
    f.process(silence.data(), silence.data(), 2000);
    return valueOf(silence.back());
}

TEST(FlavourDifferences, BothBuildsGiveTheirOwnDocumentedResult) {
    const Difference table[] = {
        {"pulse cycle of note 0 in samples", 2696.98 / 2, 1024, 0.6},
        {"0.1 * 0.1", 0.01, 10404.0 / 1048576.0, 1e-9},
        {"lowest filter's output 2000 samples after the input stopped", 0.0, 0.0, 1e-6},
    };
    // Paired with the table by position, so both lists must keep the same order.
    const double measured[] = {lowPulseCycle(), tenthSquared(), lowestFilterRingingAfterASecond()};
    for (size_t i = 0; i < std::size(table); ++i) {
        const double expected = kFixedPoint ? table[i].fixedResult : table[i].floatResult;
        EXPECT_NEAR(measured[i], expected, table[i].tolerance) << table[i].what;
    }
}

TEST(FlavourDifferences, FixedPointPitchConversions) {
    if (!kFixedPoint) GTEST_SKIP() << "raw Q20 values";
    engine::Oscillator o;
    o.setNote(0);
    EXPECT_EQ(rawOf(o.period()), 0x7FFFFFFF);  // 2696.98 saturates just under 2048
    EXPECT_EQ(rawOf(o.increment()), 778);
    o.setNote(12);
    // An octave up halves the period to about 1348.49 samples, which fits Q20 without saturating.
    EXPECT_EQ(rawOf(o.period()), 1413996288);
    EXPECT_EQ(rawOf(o.increment()), 1555);
    o.setNote(127);
    o.setTranspose(127);  // entry 16383
    EXPECT_EQ(rawOf(o.increment()), 1263404);
}

TEST(FlavourDifferences, FixedPointRatesAndLevels) {
    if (!kFixedPoint) GTEST_SKIP() << "raw Q20 values";
    const struct {
        int index, raw;
    } envelope[] = {{0, 2097152}, {1, 117363}, {8, 1943}, {32, 122}, {64, 32}};
    for (const auto& c : envelope) EXPECT_EQ(rawOf(entryOf(engine::envelopeRateTable[c.index])), c.raw) << c.index;
    // Eight neighbouring entries share two raw values, so the slowest settings differ less here
    // than in float.
    for (int i = 120; i < 128; ++i) EXPECT_TRUE(rawOf(entryOf(engine::envelopeRateTable[i])) == 9 || rawOf(entryOf(engine::envelopeRateTable[i])) == 10);
    EXPECT_EQ(rawOf(entryOf(engine::lfoRateTable[0])), 2378);
    EXPECT_EQ(rawOf(entryOf(engine::lfoRateTable[127])), 47);

    engine::Lfo l(64);
    l.setRate(kOne);
    EXPECT_EQ(rawOf(l.speed()), 2378);
    // One step adds speed * 64: 2378 * 64 = 152192 raw.
    l.step();
    EXPECT_EQ(rawOf(l.value()), 152192);
    // The step would bring the value to 0x110000, or 1.0625. The excess is reflected at 1.0, not
    // cut off, giving 0xF0000, or 0.9375; the falling case below mirrors this at -1.0.
    EngineTestAccess::setValue(l, Sample(Q20::fromRaw(0x110000 - 152192)), l.speed(), 1);
    l.step();
    EXPECT_EQ(rawOf(l.value()), 0xF0000);
    EngineTestAccess::setValue(l, Sample(Q20::fromRaw(-0x110000 + 152192)), l.speed(), 0);
    l.step();
    EXPECT_EQ(rawOf(l.value()), -0xF0000);

    engine::Envelope e(64);
    e.gateOn();
    e.step();
    EXPECT_EQ(rawOf(e.output()), 0x100000);
}

TEST(FlavourDifferences, FixedPointPulseHalvesAndDelay) {
    if (!kFixedPoint) GTEST_SKIP() << "raw Q20 values";
    // width 0, period 100.0: both halves 25.0 samples, as 26,214,400 raw.
    engine::Oscillator o;
    o.setWaveform(engine::Pulse);
    EngineTestAccess::setPeriod(o, Sample(Q20::fromRaw(104857600)));
    std::vector<Sample> out(51);
    o.render(out.data(), out.data(), 51, 1);
    // In samples this is 25 - 26 + 25 = 24: the half overruns by one, and that overrun is carried
    // into the next half instead of restarting it at 25.
    EXPECT_EQ(rawOf(o.counter()), 26214400 - 26 * 0x100000 + 26214400);

    engine::Delay d(100);
    d.setLength(10);
    d.setWet(kHalf);
    // A fresh delay works on slot 0 first, so the value goes there. The sample leaves as 1.0 + 0.5
    // * 1.0 = 1.5, and the slot ends at 0.5.
    EngineTestAccess::setLine(d, 0, kOne);
    Sample x = kOne;
    d.process(&x, &x, 1);
    EXPECT_EQ(rawOf(d.line()[0]), 0x80000);
    EXPECT_EQ(rawOf(x), 0x180000);

    // Render with envelope 1 at its peak, no tremolo, full volume: level 1.0.
    engine::Synth synth(64, 44100);
    // Sustain at the default level of 1.0 holds the peak through the render's envelope step. The
    // two oscillators then share the level equally, 0.5 or 0x80000 each.
    EngineTestAccess::setOutput(*synth.envelope(0), kOne, engine::Sustain);
    Sample buffer[64];
    synth.render(buffer, 64);
    EXPECT_EQ(rawOf(synth.oscillator(1)->amplitude()), 0x80000);
    EXPECT_EQ(rawOf(synth.oscillator(0)->amplitude()), 0x80000);
}

}  // namespace
