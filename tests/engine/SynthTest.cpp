/*
 * Drives engine::Synth at a control step of 64 samples and 44100 Hz, and checks what it renders
 * and what its components hold afterwards. A test sets parameters or starts notes, calls render,
 * then reads oscillators, envelopes, LFOs, filters or the delay through the synth's accessors.
 * Where the public calls can't reach a situation directly, EngineTestAccess forces an envelope or
 * LFO into it, or a state is edited as bytes and read back. The tests build fresh synths, so
 * nothing carries over between them. Expected values are compared exactly, except for a few
 * loudness bounds, and hold for both float and Q20 samples.
 */
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BlockState.h"
#include "EngineTestAccess.h"
#include "engine/StateBytes.h"
#include "engine/Synth.h"
#include "engine/SynthState.h"
#include "engine/tables/Tables.h"

using engine::EngineTestAccess;
using fixed::kFixedPoint;
using fixed::kHalf;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using fixed::Sample;
using fixed::sampleBits;
using testsupport::sampleOf;
using testsupport::stateOf;
using testsupport::valueOf;

namespace {

TEST(Synth, FreshSynthRendersSilence) {
    engine::Synth synth(64, 44100);
    // Prefilled with ones, so a sample that render leaves unwritten fails as surely as a wrong
    // one.
    std::vector<Sample> buffer(2048, kOne);
    synth.render(buffer.data(), 2048);
    for (Sample s : buffer) ASSERT_EQ(s, kZero);
}

TEST(Synth, SubBlocksNeverCrossAControlStep) {
    // An LFO moving a known amount per step counts the sub-blocks.
    engine::Synth synth(64, 44100);
    // The distance the LFO covers in one sub-block. It moves by this full amount even when the
    // sub-block is shorter than 64 samples, so its value divided by perStep is the number of
    // sub-blocks run.
    const Sample perStep = synth.lfo(0)->speed() * 64;
    std::vector<Sample> buffer(512);
    synth.render(buffer.data(), 100);  // 64 + 36
    EXPECT_EQ(synth.countdown(), 28);
    synth.render(buffer.data(), 100);  // 28 + 64 + 8
    EXPECT_EQ(synth.countdown(), 56);
    // Five sub-blocks (64, 36, 28, 64, 8) for 200 samples, although only four control steps have
    // begun: the step cut by the end of the first call counts twice. Output therefore depends on
    // how a caller divides its render calls.
    EXPECT_EQ(synth.lfo(0)->value(), perStep + perStep + perStep + perStep + perStep);

    engine::Synth whole(64, 44100);
    whole.render(buffer.data(), 512);
    // 512 samples are exactly eight steps. The countdown is reloaded to 64 when a step completes;
    // it does not rest at 0 until the next call.
    EXPECT_EQ(whole.countdown(), 64);
    Sample eight = kZero;
    // Added up one by one, as the LFO does it, so that float rounding is the same on both sides of
    // the exact comparison.
    for (int i = 0; i < 8; ++i) eight += perStep;
    EXPECT_EQ(whole.lfo(0)->value(), eight);

    // A count of zero or below runs no sub-block: the LFO stays where it was.
    whole.render(buffer.data(), 0);
    whole.render(buffer.data(), -5);
    EXPECT_EQ(whole.lfo(0)->value(), eight);
}

TEST(Synth, NoteOnOscillatorPairsOneOscillatorWithItsEnvelope) {
    engine::Synth synth(64, 44100);
    synth.noteOnOscillator(1, 40);
    EXPECT_EQ(synth.envelope(1)->stage(), engine::Attack);
    EXPECT_EQ(synth.envelope(0)->stage(), engine::Idle);
    EXPECT_EQ(synth.oscillator(1)->note(), 40);
    // 12 is the note an oscillator holds before any note on, so this shows that voice 0 was left
    // alone.
    EXPECT_EQ(synth.oscillator(0)->note(), 12);
    std::vector<Sample> buffer(256);
    synth.render(buffer.data(), 256);
    // Voices are counted from one in the remark here but from zero in the accessors: "envelope 1"
    // is envelope(0), which is still Idle. Starting envelope(1) alone gives no sound.
    for (Sample s : buffer) EXPECT_EQ(s, kZero);  // envelope 1 sets the level: still silent
    synth.noteOnOscillator(2, 50);                 // no third voice
    synth.noteOnOscillator(-1, 50);
    EXPECT_EQ(synth.oscillator(0)->note(), 12);
}

TEST(Synth, AVoiceGateIsOpenFromItsNoteOnUntilItsRelease) {
    struct StageCase {
        int stage;
        bool open;
    };
    const StageCase stages[] = {{engine::Attack, true}, {engine::Decay, true}, {engine::Sustain, true}, {engine::Release, false}, {engine::Idle, false}};
    for (const StageCase& c : stages) {
        engine::Synth synth(64, 44100);
        // The output is zero in every case, so the gate can only follow the stage, not the level.
        // A gate derived from the level would fail for Attack, Decay and Sustain.
        EngineTestAccess::setOutput(*synth.envelope(1), kZero, c.stage);
        EXPECT_EQ(synth.gateOpen(1), c.open) << "stage " << c.stage;
        EXPECT_FALSE(synth.gateOpen(0)) << "voice 0 has its own envelope; stage " << c.stage;
    }

    engine::Synth synth(64, 44100);
    synth.noteOnOscillator(0, 40);
    EXPECT_TRUE(synth.gateOpen(0));
    EXPECT_FALSE(synth.gateOpen(1));
    // Only two voices: an index outside them is never held, whatever the envelopes do.
    synth.noteOn(40);
    for (int voice : {-1, 2, 3}) EXPECT_FALSE(synth.gateOpen(voice)) << "voice " << voice;
    // noteOff closes both gates at once, since Release already counts as closed; the sound may
    // still be fading out.
    synth.noteOff();
    EXPECT_FALSE(synth.gateOpen(0));
    EXPECT_FALSE(synth.gateOpen(1));
}

TEST(Synth, NoteSoundsAndReleasesToSilence) {
    engine::Synth synth(64, 44100);
    synth.noteOn(57);
    // 4410 samples are a tenth of a second: long enough for the default attack to be heard, and
    // below for the default release to run out.
    std::vector<Sample> buffer(4410);
    synth.render(buffer.data(), 4410);
    Sample peak = kZero;
    for (Sample s : buffer) peak = s > peak ? s : peak;
    EXPECT_GT(valueOf(peak), 0.4);
    synth.noteOff();
    EXPECT_EQ(synth.envelope(0)->stage(), engine::Release);
    EXPECT_EQ(synth.envelope(1)->stage(), engine::Release);
    synth.render(buffer.data(), 4410);
    EXPECT_EQ(synth.envelope(0)->stage(), engine::Idle);
    // The release tail itself is not examined. Once the envelope is Idle, the next block must be
    // exactly zero, not merely quiet.
    synth.render(buffer.data(), 64);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(buffer[i], kZero);
}

TEST(Synth, HeldNoteRetriggeredEveryPassStillReachesFullLevel) {
    engine::Synth synth(64, 44100);
    // A pass of 44 samples is shorter than a control step, so notes are retriggered in the middle
    // of steps: the first pass leaves 20 samples of its step to the second. The envelope must
    // still climb to full level under this.
    std::vector<Sample> buffer(44);
    for (int pass = 0; pass < 20; ++pass) {
        synth.noteOnOscillator(0, 60);
        synth.noteOnOscillator(1, 60);
        synth.render(buffer.data(), 44);
    }
    EXPECT_EQ(synth.envelope(0)->output(), kOne);  // attack -1.0 rises within one step
}

TEST(Synth, LevelIsClampedPerOscillatorAndSplitByTheMix) {
    struct Case {
        float mix, tremolo;
        Sample amplitude1, amplitude2;
    } cases[] = {
        {0.0f, 1.0f, kOne, kZero},  // level 2.0: oscillator 1 clamped to 1
        {0.0f, 0.0f, kOne, kZero},
        {1.0f, 0.0f, kZero, kOne},
        {0.5f, 0.0f, kHalf, kHalf},
    };
    for (const Case& c : cases) {
        engine::Synth synth(64, 44100);
        synth.setParam(engine::OscillatorMix, Sample(c.mix));
        synth.setParam(engine::Lfo1ToAmplitude, Sample(c.tremolo));
        // Only envelope(0) is raised, yet the cases expect sound from either oscillator: this
        // envelope sets the level for both, and the mix divides it. With mix 0.5 and no tremolo,
        // level 1 gives 0.5 to each.
        EngineTestAccess::setOutput(*synth.envelope(0), kOne, engine::Sustain);
        EngineTestAccess::setValue(*synth.lfo(0), kOne, kZero, 1);
        Sample buffer[64];
        synth.render(buffer, 64);
        EXPECT_EQ(synth.oscillator(0)->amplitude(), c.amplitude1) << c.mix << " " << c.tremolo;
        EXPECT_EQ(synth.oscillator(1)->amplitude(), c.amplitude2) << c.mix << " " << c.tremolo;
    }
}

TEST(Synth, ParametersByCode) {
    engine::Synth synth(64, 44100);
    for (int code = 0; code < 9; ++code) {
        // Codes 0 to 8 receive -0.5 to 0.5 in steps of 0.125. These are binary fractions, exact in
        // Q20 as well as in float, so the comparison needs no tolerance.
        synth.setParam(static_cast<engine::SynthParam>(code), sampleOf(0.125 * code - 0.5));
        EXPECT_EQ(synth.param(static_cast<engine::SynthParam>(code)), sampleOf(0.125 * code - 0.5));
    }
    // Codes just outside 0 to 8 must change nothing, so the whole stored state is compared and not
    // only the parameters. Reading such a code gives zero.
    auto before = stateOf(synth);
    synth.setParam(static_cast<engine::SynthParam>(9), kOne);
    synth.setParam(static_cast<engine::SynthParam>(-1), kOne);
    EXPECT_EQ(synth.param(static_cast<engine::SynthParam>(9)), kZero);
    auto after = stateOf(synth);
    EXPECT_EQ(before, after);
    // The setter reduces a nonzero switch value to 1. Loading a state does not: there the stored
    // number is kept as it is.
    synth.setSecondFilter(5);
    EXPECT_EQ(synth.secondFilter(), 1);
    synth.setSecondFilter(0);
    EXPECT_EQ(synth.secondFilter(), 0);
    // An index without a component yields a null pointer, so callers with a computed index have to
    // check the result.
    EXPECT_EQ(synth.oscillator(2), nullptr);
    EXPECT_EQ(synth.lfo(7), nullptr);
}

// The block's state with every Sample field (at the offsets given) set to v.
template <class Block>
std::vector<char> stateWithSamples(const Block& block, std::initializer_list<int> offsets, float v) {
    auto state = stateOf(block);
    // Offsets are in bytes from the start of the block's state; bytes outside the listed fields
    // keep the block's own values.
    for (int at : offsets) engine::putSample(state.data() + at, Sample(v));
    return state;
}

// Block and twin, both holding 0.375 in every Sample field, take back a state
// holding given and stored there: block then holds what twin holds.
template <class Block>
void expectTakenBackAs(Block& block, Block& twin, std::initializer_list<int> offsets, float given, float stored,
                       const char* name) {
    SCOPED_TRACE(name);
    // This first load gives a NaN something known to fall back to: the second load must then leave
    // 0.375 in place.
    block.readState(stateWithSamples(block, offsets, 0.375f).data());
    twin.readState(stateWithSamples(twin, offsets, 0.375f).data());
    block.readState(stateWithSamples(block, offsets, given).data());
    twin.readState(stateWithSamples(twin, offsets, stored).data());
    // Whole states are compared, so a field disturbed by its neighbour's bad value shows up too.
    // Sending the expected value through the twin's readState means the test needs no knowledge of
    // what else reading does to a field.
    EXPECT_EQ(stateOf(block), stateOf(twin));
}

TEST(Synth, NoNonNumberIsStoredThroughTheSettersOrTheStates) {
    // A NaN keeps the value held before; a magnitude beyond the Q20 range,
    // infinities included, is cut to it, as the fixed program's conversion
    // saturates. Within the range every value is stored as given.
    if (kFixedPoint) GTEST_SKIP() << "every Q20 value is a number within the range";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given, stored;  // stored: what the value held before (0.375) for a NaN
    } cases[] = {
        {nan, 0.375f}, {-nan, 0.375f}, {inf, 2048.0f}, {-inf, -2048.0f}, {1e30f, 2048.0f},
        {-2049.0f, -2048.0f}, {2048.0f, 2048.0f}, {-7.0f, -7.0f}, {-0.0f, -0.0f}, {1e-40f, 1e-40f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        engine::Synth synth(64, 44100);
        synth.setParam(engine::Volume, Sample(0.375f));
        synth.setParam(engine::Volume, Sample(c.given));
        // Compared as bits because == cannot tell -0.0 from 0.0, and the sign of zero must
        // survive.
        EXPECT_EQ(sampleBits(synth.param(engine::Volume)), sampleBits(c.stored));

        auto state = stateOf(synth);
        // Set after the snapshot was taken, so 0.375 is what the synth holds when the edited
        // snapshot is loaded. Byte 32 below is field 8 of 4 bytes each, this same parameter.
        synth.setParam(engine::Lfo2ToCutoff, Sample(0.375f));  // stored last of the nine
        engine::putSample(state.data() + 32, Sample(c.given));
        synth.readState(state.data());
        EXPECT_EQ(sampleBits(synth.param(engine::Lfo2ToCutoff)), sampleBits(c.stored));

        engine::Oscillator& o = *synth.oscillator(0);
        o.setWidth(Sample(0.375f));
        o.setAmplitude(Sample(0.375f));
        state = stateOf(o);
        // Bytes 8 and 12 of an oscillator's state are its width and amplitude, as the two getters
        // below confirm.
        engine::putSample(state.data() + 8, Sample(c.given));
        engine::putSample(state.data() + 12, Sample(c.given));
        o.readState(state.data());
        EXPECT_EQ(sampleBits(o.width()), sampleBits(c.stored));
        EXPECT_EQ(sampleBits(o.amplitude()), sampleBits(c.stored));

        // Every other block: a state whose Sample values are all c.given is
        // taken back as the one whose values are all c.stored.
        engine::Synth twin(64, 44100);
        expectTakenBackAs(*synth.envelope(0), *twin.envelope(0), {0, 4, 8, 12}, c.given, c.stored, "envelope");
        expectTakenBackAs(*synth.filter(0), *twin.filter(0), {0, 4}, c.given, c.stored, "filter");
        expectTakenBackAs(*synth.lfo(0), *twin.lfo(0), {0}, c.given, c.stored, "lfo");
        expectTakenBackAs(*synth.delay(), *twin.delay(), {4, 8}, c.given, c.stored, "delay");
    }
}

TEST(Synth, DefaultStateBlob) {
    engine::Synth synth(64, 44100);
    auto blob = stateOf(synth);
    // Nine samples of 4 bytes, then the second-filter switch as an int at byte 36. Stored states
    // depend on this layout, so moving a field breaks them.
    ASSERT_EQ(blob.size(), 40u);
    const Sample expected[9] = {kOne, kOne, kMinusOne, kZero, kHalf, kZero, kZero, kZero, kZero};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(engine::getSample(blob.data() + 4 * i), expected[i]) << "field " << i;
    EXPECT_EQ(engine::getInt(blob.data() + 36), 0);
    // Pins the encoding of 1.0: 1 << 20 in Q20, the IEEE single-precision pattern in float. A
    // state therefore differs in its bytes between the two builds.
    EXPECT_EQ(engine::getU32(blob.data()), kFixedPoint ? 0x00100000u : 0x3F800000u);

    engine::Synth other(64, 44100);
    engine::putSample(blob.data() + 8, sampleOf(0.25));  // resonance
    engine::putInt(blob.data() + 36, 1);
    other.readState(blob.data());
    EXPECT_EQ(other.param(engine::Resonance), sampleOf(0.25));
    EXPECT_EQ(other.secondFilter(), 1);
}

// What writeState writes into a buffer filled with fill beforehand.
template <class Block>
std::vector<unsigned char> writtenOver(const Block& block, unsigned char fill) {
    // The 16 extra bytes are a guard zone that shows a write past the state.
    std::vector<unsigned char> buffer(Block::kStateSize + 16, fill);
    block.writeState(reinterpret_cast<char*>(buffer.data()));
    return buffer;
}

// Each block writes every byte of its state and nothing past it, so a
// program image can take the states in place, block after block.
template <class Block>
void expectExactlyItsStateWritten(const Block& block, const char* name) {
    SCOPED_TRACE(name);
    // The two fills are complements, differing in every bit. A byte that writeState skips keeps
    // its fill and so differs between the buffers, whatever the fill; a single fill could match a
    // real value by chance.
    const std::vector<unsigned char> a = writtenOver(block, 0xA5);
    const std::vector<unsigned char> b = writtenOver(block, 0x5A);
    const auto size = static_cast<std::ptrdiff_t>(Block::kStateSize);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + size, b.begin())) << "a byte of the state is left unwritten";
    EXPECT_TRUE(std::all_of(a.begin() + size, a.end(), [](unsigned char c) { return c == 0xA5; }));
    EXPECT_TRUE(std::all_of(b.begin() + size, b.end(), [](unsigned char c) { return c == 0x5A; }));
}

TEST(Synth, EveryBlockWritesExactlyItsStateSize) {
    engine::Synth synth(64, 44100);
    synth.setSecondFilter(1);
    synth.oscillator(1)->setTranspose(-1536);
    synth.delay()->setLength(300);
    expectExactlyItsStateWritten(synth, "synth");
    expectExactlyItsStateWritten(*synth.oscillator(1), "oscillator");
    expectExactlyItsStateWritten(*synth.envelope(0), "envelope");
    expectExactlyItsStateWritten(*synth.filter(0), "filter");
    expectExactlyItsStateWritten(*synth.lfo(0), "lfo");
    expectExactlyItsStateWritten(*synth.delay(), "delay");
}

// A stored state is taken as it is: an oscillator's waveform code and the
// second-filter switch keep whatever value they hold, and they sound as the
// one code of their own that they stand for: 0 pulse, 1 triangle, 2 saw, any
// other code no waveform (silence); the switch off at 0 and on at any other
// value. Both oscillators carry the code, so a silent one adds nothing.
TEST(Synth, AnyStoredWaveformCodeOrSwitchValueSoundsAsTheCodeItStandsFor) {
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    struct Case {
        int waveform, soundsAs;
        int secondFilter, runsSecond;
    } cases[] = {
        {0, 0, 0, 0},       {1, 1, 1, 1},         {2, 2, 2, 1},       {3, 3, -1, 1},
        {4, 3, kMin, 1},    {-1, 3, kMax, 1},     {99, 3, 7, 1},      {kMin, 3, 256, 1},
        {kMax, 3, 0, 0},
    };
    auto rendered = [](int waveform, int secondFilter, int* storedWaveform, int* storedSwitch) {
        engine::Synth synth(64, 44100);
        // A lowered cutoff gives the filters something to remove, so that running the second one
        // changes the samples; the last check in the loop relies on that.
        synth.setParam(engine::Cutoff, sampleOf(-0.1));
        engine::SynthState state = synth.storedState();
        for (auto& oscillator : state.oscillator) engine::putInt(oscillator, waveform);
        engine::putInt(state.synth + engine::Synth::kSecondFilterStateOffset, secondFilter);
        synth.setStoredState(state);
        // Read back before any note or rendering, so it shows what loading alone did to the odd
        // values.
        const engine::SynthState loaded = synth.storedState();
        *storedWaveform = engine::getInt(loaded.oscillator[0]);
        *storedSwitch = engine::getInt(loaded.synth + engine::Synth::kSecondFilterStateOffset);
        synth.noteOn(45);
        std::vector<Sample> buffer(4096);
        synth.render(buffer.data(), 4096);
        return buffer;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "waveform " << c.waveform << ", switch " << c.secondFilter);
        int storedWaveform = 0, storedSwitch = 0, unused = 0;
        // Values such as 256 and the smallest int have a zero low byte: a switch narrowed to a
        // byte would read them as off. Negative ones catch a test for "greater than zero".
        const std::vector<Sample> odd = rendered(c.waveform, c.secondFilter, &storedWaveform, &storedSwitch);
        EXPECT_EQ(storedWaveform, c.waveform) << "kept as it is";
        EXPECT_EQ(storedSwitch, c.secondFilter) << "kept as it is";
        EXPECT_EQ(odd, rendered(c.soundsAs, c.runsSecond, &unused, &unused));
        const bool silent = std::all_of(odd.begin(), odd.end(), [](Sample s) { return s == kZero; });
        EXPECT_EQ(silent, c.soundsAs == 3);
        if (c.soundsAs != 3) {
            // 1 - runsSecond flips the switch. Without this check the equality above would also
            // pass if the switch had no effect. Silent codes are left out, as they sound the same
            // either way.
            EXPECT_NE(odd, rendered(c.soundsAs, 1 - c.runsSecond, &unused, &unused)) << "the switch is heard";
        }
    }
}

TEST(Synth, SecondFilterDarkensTheSound) {
    // Sums the squared differences between neighbouring samples. Differencing weights high
    // frequencies more than low ones, so the sum falls when the treble is filtered out.
    auto energy = [](int second) {
        engine::Synth synth(64, 44100);
        synth.setParam(engine::Cutoff, sampleOf(-0.2));
        synth.setSecondFilter(second);
        synth.noteOn(60);
        std::vector<Sample> buffer(8192);
        synth.render(buffer.data(), 8192);
        double e = 0;
        for (int i = 1; i < 8192; ++i) {
            const double d = valueOf(buffer[i]) - valueOf(buffer[i - 1]);
            e += d * d;
        }
        return e;
    };
    EXPECT_LT(energy(1), 0.5 * energy(0));
}

TEST(Synth, SetDefaultsRestoresComponentsButKeepsTheCountdown) {
    engine::Synth synth(64, 44100);
    synth.setParam(engine::Volume, kHalf);
    synth.oscillator(0)->setWaveform(engine::Pulse);
    synth.delay()->setLength(100);
    std::vector<Sample> buffer(40);
    // 40 samples into a step leave 64 - 40 = 24 on the countdown. Stopping in mid-step is what
    // makes a wrongly reset countdown visible, as it would read 64.
    synth.render(buffer.data(), 40);
    synth.setDefaults();
    EXPECT_EQ(synth.param(engine::Volume), kOne);
    EXPECT_EQ(synth.oscillator(0)->waveform(), engine::Saw);
    // The default delay length is 22050 samples, half a second at this rate.
    EXPECT_EQ(synth.delay()->length(), 22050);
    EXPECT_EQ(synth.countdown(), 24);
}

}  // namespace
