/*
 * Checks the two-way mapping between panel controls and synth parameters. A test moves a control
 * with simulated pointer gestures and reads the result from the synth, or changes the synth and
 * calls refreshFromSynth() to see what the controls then show. Turning truncates once and reading
 * back truncates again, so a refreshed knob may stand one step below where it was turned. Expected
 * values depend on the build, since float and Q20 arithmetic round differently; kFixedPoint
 * chooses between them. The last test compares a benchmark patch with the same sound set on the
 * panel.
 */
#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "bench/BenchPatches.h"
#include "gui/GUIWidgetLCD.h"
#include "panel/SynthGUI.h"

using bench::BenchPatch;
using bench::setUpBenchPatch;
using fixed::kFixedPoint;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kTwo;
using fixed::kZero;
using fixed::Q20;
using fixed::Sample;
using gui::GUIWidget;
using gui::GUIWidgetLCD;
using panel::SynthGUI;
using testsupport::pressButton;
using testsupport::stateOf;
using testsupport::storedState;
using testsupport::TempDir;
using testsupport::turnKnob;
using testsupport::valueOf;

namespace {

// googletest builds a new fixture for each test, so each starts from an empty directory and a
// panel at the synth defaults. Tests rely on those defaults without setting them, for example
// Resonance at position 0 and Saw on both oscillators.
class Mapping : public testing::Test {
protected:
    // The member order matters: the panel is built with this directory's path, and synth is bound
    // from the panel. Destruction runs in reverse, so the directory outlives the panel.
    TempDir dir;
    SynthGUI panel{320, 240, nullptr, dir.path().c_str()};
    engine::Synth& synth = *panel.synth();

    // The three cells go in as an initializer list, so the string has exactly three characters,
    // leading blanks included, and needs no terminator.
    std::string lcdText() const {
        const auto* lcd = static_cast<const GUIWidgetLCD*>(panel.widgetById(43));
        return std::string({lcd->cell(0), lcd->cell(1), lcd->cell(2)});
    }
};

// A Sample with the Q20 raw value, for exact expectations in the fixed build.
Sample fromRaw(std::int32_t raw) { return Sample(Q20::fromRaw(raw)); }

TEST_F(Mapping, KnobPositionsReachTheSynthAsExactControlValues) {
    struct Case {
        int id;
        int position;
        float floatValue;     // what synth-float computes
        std::int32_t q20Raw;  // what synth-fixed computes
        Sample (*read)(const engine::Synth&);
    };
    const auto cutoff = [](const engine::Synth& s) { return s.param(engine::Cutoff); };
    const auto lfo2ToCutoff = [](const engine::Synth& s) { return s.param(engine::Lfo2ToCutoff); };
    const auto volume = [](const engine::Synth& s) { return s.param(engine::Volume); };
    const auto mix = [](const engine::Synth& s) { return s.param(engine::OscillatorMix); };
    const auto attack1 = [](const engine::Synth& s) { return s.envelope(0)->attack(); };
    const auto release2 = [](const engine::Synth& s) { return s.envelope(1)->release(); };
    const auto rate2 = [](const engine::Synth& s) { return s.lfo(1)->rate(); };
    const auto width2 = [](const engine::Synth& s) { return s.param(engine::Env1ToWidth2); };
    const auto feedback = [](const engine::Synth& s) { return s.delay()->feedback(); };
    const auto wet = [](const engine::Synth& s) { return s.delay()->wet(); };
    // 128 / 127 in single precision is 1.0078740119934082; minus 1 exactly.
    const float f64 = 1.0078740119934082f - 1.0f;
    // Unary + turns each captureless lambda into the plain function pointer that read holds. The
    // raw values follow the fixed build's truncation: position 95 gives 95 * 2^21 / 127 = 1568735
    // (truncated), and minus 2^20 that is 520159.
    const Case cases[] = {
        {33, 0, -1.0f, -1048576, +cutoff},
        {33, 127, 1.0f, 1048576, +cutoff},
        {33, 64, f64, 8256, +cutoff},               // 64 * 2^21 / 127 = 1056832 (truncated), minus 2^20
        {0, 1, 2.0f / 127.0f - 1.0f, -1032063, +attack1},
        {7, 126, 252.0f / 127.0f - 1.0f, 1032062, +release2},
        {9, 95, 190.0f / 127.0f - 1.0f, 520159, +rate2},
        {36, -64, -1.0f, -1048576, +lfo2ToCutoff},  // bipolar: n / 64
        {36, 63, 0.984375f, 1032192, +lfo2ToCutoff},
        {29, 1, 0.015625f, 16384, +width2},
        {37, 0, 0.0f, 0, +volume},                  // (v + 1) / 2
        {37, 127, 1.0f, 1048576, +volume},
        {37, 64, (f64 + 1.0f) * 0.5f, 528416, +volume},
        {39, -64, 0.0f, 0, +mix},
        {39, 0, 0.5f, 524288, +mix},
        {39, 63, 0.9921875f, 1040384, +mix},
        {41, 1, (2.0f / 127.0f - 1.0f + 1.0f) * 0.5f, 8256, +feedback},  // (-1032063 + 2^20) / 2, truncated
        {42, 100, (200.0f / 127.0f - 1.0f + 1.0f) * 0.5f, 825650, +wet},
    };
    for (const Case& c : cases) {
        // turnKnob nudges by the difference from the present value, so a case does not depend on
        // where an earlier one left the same knob.
        turnKnob(panel, c.id, c.position);
        Sample expected = Sample(c.floatValue);
        if (kFixedPoint) expected = fromRaw(c.q20Raw);
        EXPECT_EQ(c.read(synth), expected) << "knob " << c.id << " at " << c.position;
        // Without a refresh the knob keeps the position it was turned to, even where the synth's
        // value would read back lower.
        EXPECT_EQ(valueOf(panel, c.id), c.position);
    }
}

// The length is position * 44100 / 127 in whole samples, truncated: position 1 gives 347.2, so
// 347, and 64 gives 22223.6, so 22223. Only the two ends divide evenly.
TEST_F(Mapping, DelayKnobSetsTheLengthInWholeSamples) {
    const int cases[][2] = {{0, 0}, {1, 347}, {64, 22223}, {126, 43752}, {127, 44100}};
    for (const auto& c : cases) {
        turnKnob(panel, 40, c[0]);
        EXPECT_EQ(synth.delay()->length(), c[1]) << "position " << c[0];
    }
}

// The positions from which a refresh moves a knob one step down, per kind
// of knob; every other position reads back unchanged.
std::set<int> unipolarPositionsReadBackLower() {
    // 2^21 leaves remainder 1 when divided by 127, so p * 2^21 / 127 loses a fraction for each p
    // from 1 to 126, and the truncating way back lands just under p. Position 1 stores 16513 steps
    // above -1; 16513 * 127 = 2097151, one short of 2^21, so it reads 0. Positions 0 and 127 are
    // exact.
    if (kFixedPoint) {
        std::set<int> all;
        for (int p = 1; p <= 126; ++p) all.insert(p);
        return all;
    }
    // Single precision rounds to nearest instead of truncating, so just these ten positions come
    // out slightly under their whole number.
    return {1, 2, 3, 4, 9, 10, 18, 19, 20, 21};
}

TEST_F(Mapping, RefreshReadsUnipolarKnobsBackAsTheBuildsArithmeticGives) {
    const std::set<int> lower = unipolarPositionsReadBackLower();
    // Range -1 .. 1 (v) and the level knobs with range 0 .. 1 (h).
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 33, 34, 37, 41, 42}) {
        for (int p = 0; p <= 127; ++p) {
            // Each position is set afresh after the previous refresh, so the lost steps do not add
            // up over the loop.
            turnKnob(panel, id, p);
            panel.refreshFromSynth();
            const int expected = lower.count(p) ? p - 1 : p;
            ASSERT_EQ(valueOf(panel, id), expected) << "knob " << id << " turned to " << p;
        }
    }
}

// Bipolar values are n / 64, a power of two, so both builds hold them exactly and nothing is lost
// on the way back: 63 is 63 * 16384 = 1032192 raw. The exception is -64, which comes back as -63.
TEST_F(Mapping, RefreshReadsBipolarKnobsBackUnchangedExceptTheBottom) {
    for (int id : {19, 29, 35, 36, 38, 39}) {
        for (int p = -64; p <= 63; ++p) {
            turnKnob(panel, id, p);
            panel.refreshFromSynth();
            ASSERT_EQ(valueOf(panel, id), p == -64 ? -63 : p) << "knob " << id << " turned to " << p;
        }
    }
}

// Both directions truncate: position 1 sets 347 samples, and 347 * 127 / 44100 is 0.999, which
// reads 0. The ends map to 0 and 44100 exactly and so survive.
TEST_F(Mapping, RefreshReadsTheDelayKnobBackOneLowerBetweenTheEnds) {
    for (int p = 0; p <= 127; ++p) {
        turnKnob(panel, 40, p);
        panel.refreshFromSynth();
        ASSERT_EQ(valueOf(panel, 40), p == 0 || p == 127 ? p : p - 1) << "turned to " << p;
    }
}

TEST_F(Mapping, KnobChangesShowOnTheLcdWithTheirSign) {
    turnKnob(panel, 36, -64);
    EXPECT_EQ(lcdText(), "-64");
    EXPECT_EQ(synth.param(engine::Lfo2ToCutoff), kMinusOne);
    turnKnob(panel, 33, 7);
    EXPECT_EQ(lcdText(), "  7");

    // Dragging: one step a pixel, right and up raise; clamped at the ends.
    GUIWidget* knob = panel.widgetById(34);
    // The drag starts from Resonance's default position 0, so 10 pixels right and 5 up from the
    // press point give 15.
    panel.pointerMove(knob->x() + 8, knob->y() + 8);
    panel.pointerDown();
    panel.pointerMove(knob->x() + 18, knob->y() + 3);  // +10, then 5 up: +5
    EXPECT_EQ(valueOf(panel, 34), 15);
    EXPECT_EQ(lcdText(), " 15");
    // This is 218 pixels left of the press point, far more than the knob has left to fall, so the
    // value must stop at 0.
    panel.pointerMove(knob->x() - 200, knob->y() + 3);
    panel.pointerUp();
    EXPECT_EQ(valueOf(panel, 34), 0);
    EXPECT_EQ(synth.param(engine::Resonance), kMinusOne);
    EXPECT_EQ(lcdText(), "  0");
}

TEST_F(Mapping, PressingTheDelayKnobEmptiesTheLine) {
    turnKnob(panel, 42, 127);
    synth.noteOn(48);
    std::vector<Sample> buffer(512);
    for (int i = 0; i < 20; ++i) synth.render(buffer.data(), 512);
    const Sample* line = synth.delay()->line();
    const int length = synth.delay()->length();
    // Without sound in the line beforehand, the check for silence at the end would pass even if
    // the press cleared nothing.
    ASSERT_TRUE(std::any_of(line, line + length, [](Sample s) { return s != kZero; }));

    GUIWidget* knob = panel.widgetById(40);
    panel.pointerMove(knob->x() + 8, knob->y() + 8);
    panel.pointerDown();
    panel.pointerUp();
    EXPECT_EQ(valueOf(panel, 40), 63);
    // 63 * 44100 / 127 is 21876 after truncation, the same rule as for a turned knob.
    EXPECT_EQ(synth.delay()->length(), 63 * 44100 / 127);
    EXPECT_EQ(synth.delay()->position(), 0);
    // The whole 44100-sample capacity is checked, not just the part within the present length,
    // since a longer setting would bring old sound back. The pointer was taken before the press,
    // so this also counts on the buffer staying in place.
    EXPECT_TRUE(std::all_of(line, line + 44100, [](Sample s) { return s == kZero; }));
}

// One stepping button with its three LEDs and the index of the oscillator it acts on. The LEDs
// stand in panel order, which is not the order in which the presses light them.
struct Stepping {
    int button;
    int leds[3];
    unsigned oscillator;
};

TEST_F(Mapping, WaveformButtonsStepSawTrianglePulse) {
    for (const Stepping& s : {Stepping{10, {11, 12, 13}, 0}, Stepping{20, {21, 22, 23}, 1}}) {
        SCOPED_TRACE(testing::Message() << "button " << s.button);
        const int lit[] = {1, 2, 0};  // index of the lit LED after each press
        const int waveform[] = {engine::Triangle, engine::Pulse, engine::Saw};
        for (int press = 0; press < 3; ++press) {
            pressButton(panel, s.button);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(valueOf(panel, s.leds[k]), k == lit[press] ? 1 : 0);
            EXPECT_EQ(synth.oscillator(s.oscillator)->waveform(), waveform[press]);
            EXPECT_EQ(valueOf(panel, s.button), 0);
        }
        // This holds in the second round too, because three presses have brought oscillator 0 back
        // to Saw.
        EXPECT_EQ(synth.oscillator(1 - s.oscillator)->waveform(), engine::Saw);  // the other one is left alone
    }

    // A waveform code no button makes (a damaged file) lights nothing; the
    // next press then steps as from Saw, to Triangle.
    synth.oscillator(0)->setWaveform(7);
    // The waveform was set behind the panel's back; the LEDs follow only once the panel reads the
    // synth again.
    panel.refreshFromSynth();
    for (int id : {11, 12, 13}) EXPECT_EQ(valueOf(panel, id), 0);
    pressButton(panel, 10);
    EXPECT_EQ(synth.oscillator(0)->waveform(), engine::Triangle);
    EXPECT_EQ(valueOf(panel, 12), 1);
}

TEST_F(Mapping, TransposeButtonsStepUpDownNone) {
    for (const Stepping& s : {Stepping{14, {15, 16, 17}, 0}, Stepping{24, {25, 26, 27}, 1}}) {
        SCOPED_TRACE(testing::Message() << "button " << s.button);
        // From no transpose the steps go up, down, none. The LEDs are ordered down, none, up, so
        // the lit index runs 2, 0, 1.
        const int lit[] = {2, 0, 1};
        const int transpose[] = {1536, -1536, 0};
        // The oscillator needs a note so that there is a period to compare before and after each
        // press.
        synth.oscillator(s.oscillator)->setNote(40);
        for (int press = 0; press < 3; ++press) {
            const Sample periodBefore = synth.oscillator(s.oscillator)->period();
            pressButton(panel, s.button);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(valueOf(panel, s.leds[k]), k == lit[press] ? 1 : 0);
            EXPECT_EQ(synth.oscillator(s.oscillator)->transpose(), transpose[press]);
            // A sounding note is re-tuned at once.
            EXPECT_NE(synth.oscillator(s.oscillator)->period(), periodBefore);
        }
    }
}

TEST_F(Mapping, SecondFilterButtonSwitchesAndShowsTheFilter) {
    pressButton(panel, 30);
    EXPECT_EQ(synth.secondFilter(), 1);
    EXPECT_EQ(valueOf(panel, 31), 0);
    EXPECT_EQ(valueOf(panel, 32), 1);
    pressButton(panel, 30);
    EXPECT_EQ(synth.secondFilter(), 0);
    EXPECT_EQ(valueOf(panel, 31), 1);
    EXPECT_EQ(valueOf(panel, 32), 0);
}

// The button acts on release, and only if the pointer is still on it: going down at x + 8 and up
// at x + 40 must not step the waveform.
TEST_F(Mapping, ButtonReleasedOffItsAreaDoesNothing) {
    GUIWidget* button = panel.widgetById(10);
    panel.pointerMove(button->x() + 8, button->y() + 4);
    panel.pointerDown();
    panel.pointerMove(button->x() + 40, button->y() + 4);
    panel.pointerUp();
    EXPECT_EQ(synth.oscillator(0)->waveform(), engine::Saw);
    EXPECT_EQ(valueOf(panel, 11), 1);
}

TEST_F(Mapping, RefreshShowsValuesOnlyADamagedFileBrings) {
    // The vector returned by the lambda is a temporary that lives until the end of this statement,
    // so its data pointer stays valid during the call.
    synth.readState([] {
        engine::Synth s(64, 44100);
        auto data = stateOf(s);
        data[engine::Synth::kSecondFilterStateOffset] = 5;  // second filter flag 5
        return data;
    }().data());
    synth.oscillator(1)->setTranspose(-7);
    synth.setParam(engine::Cutoff, kTwo);
    panel.refreshFromSynth();
    EXPECT_EQ(valueOf(panel, 31), 0);
    // The LED takes the stored flag as it is, 5, and does not reduce it to 1.
    EXPECT_EQ(valueOf(panel, 32), 5);
    EXPECT_EQ(valueOf(panel, 25), 1);  // the sign's LED
    EXPECT_EQ(valueOf(panel, 26), 0);
    EXPECT_EQ(valueOf(panel, 33), 190);  // unclamped: 127 * 3 / 2
    // The knob already reads 190, so this is a nudge by 0; even that clamps the knob to 127 and
    // sends the clamped value to the synth.
    turnKnob(panel, 33, 190);            // the next change clamps
    EXPECT_EQ(valueOf(panel, 33), 127);
    EXPECT_EQ(synth.param(engine::Cutoff), kOne);
}

}  // namespace

namespace {

// The heaviest benchmark patch is defined by knob positions; the benchmark
// sets the synth directly. Both must come to the same synth.
TEST_F(Mapping, TheEverythingOnBenchmarkIsItsScoreOnThePanel) {
    // Controls not touched here must match as well, because the comparison covers the stored state
    // of the synth and its components byte for byte. One press each of 20 and 24 puts the second
    // oscillator on Triangle and transposes it by 1536.
    pressButton(panel, 30);
    for (const auto& [id, position] : std::vector<std::pair<int, int>>{
             {33, 90}, {34, 110}, {35, 20}, {36, 40}, {38, 30}, {8, 110}, {9, 100}, {40, 40}, {41, 115}, {42, 90}})
        turnKnob(panel, id, position);
    pressButton(panel, 20);
    pressButton(panel, 24);
    engine::Synth bench(64, 44100);
    setUpBenchPatch(bench, BenchPatch::EverythingOn);
    EXPECT_EQ(storedState(synth), storedState(bench));
}

}  // namespace
