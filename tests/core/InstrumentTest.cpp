// The instrument core on its own and under the panel: sound without any
// widget, parameters by position through the one mapping, the view told of
// every change, and the core's knob positions the same as the panel shows.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Instrument.h"
#include "core/ParameterMapping.h"
#include "engine/Synth.h"
#include "panel/SynthGUI.h"
#include "params/ParameterTable.h"
#include "tests/support/TempDirectory.h"

using fixed::Sample;
using panel::SynthGUI;

namespace {

using core::Instrument;
using fixed::kHalf;
using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using fixed::Sample;
using core::SlotLoad;
using params::ParamId;

// What a view heard, in order.
struct RecordingView : core::InstrumentView {
    std::vector<std::string> heard;
    void parameterChanged(ParamId id) override { heard.push_back("set " + std::string(params::parameter(id).name)); }
    void stateReplaced() override { heard.emplace_back("replaced"); }
    void programSelected(int slot, SlotLoad result) override {
        heard.push_back("slot " + std::to_string(slot) + " " + std::to_string(static_cast<int>(result)));
    }
};

std::vector<Sample> renderNote(Instrument& in, int samples) {
    in.noteOn(48);
    std::vector<Sample> out(static_cast<std::size_t>(samples));
    in.render(out.data(), samples / 2);
    in.noteOff();
    in.render(out.data() + samples / 2, samples - samples / 2);
    return out;
}

bool sameSamples(const std::vector<Sample>& a, const std::vector<Sample>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Sample)) == 0;
}

TEST(Instrument, MakesTheSameSoundWithOrWithoutAPanel) {
    testsupport::TempDirectory bare("instrument-bare-"), shown("instrument-panel-");
    Instrument alone(nullptr, bare.path().c_str());
    EXPECT_EQ(alone.selectProgram(0), SlotLoad::Empty);
    SynthGUI panel(320, 240, nullptr, shown.path().c_str());

    // The same turns, one through the core, one through the panel's knobs.
    const struct {
        ParamId id;
        int position;
    } turns[] = {{ParamId::Cutoff, 50}, {ParamId::Resonance, 100}, {ParamId::Envelope2ToCutoff, 40},
                 {ParamId::DelayTime, 30}, {ParamId::DelayLevel, 90}, {ParamId::OscillatorMix, -20},
                 {ParamId::Oscillator1Waveform, 2}, {ParamId::FilterSlope, 1}};
    for (const auto& t : turns) {
        alone.set(t.id, t.position);
        panel.instrument().set(t.id, t.position);
    }
    const std::vector<Sample> a = renderNote(alone, 20000);
    const std::vector<Sample> b = renderNote(panel.instrument(), 20000);
    EXPECT_TRUE(sameSamples(a, b));
    bool sounding = false;
    for (Sample s : a) sounding = sounding || s != kZero;
    EXPECT_TRUE(sounding);
}

TEST(Instrument, PositionsReachTheEngineAsTheTableMapsThem) {
    Instrument in;
    in.set(ParamId::Volume, 127);
    EXPECT_EQ(in.synth().param(engine::Volume), kOne);  // a level: h
    in.set(ParamId::OscillatorMix, 0);
    EXPECT_EQ(in.synth().param(engine::OscillatorMix), kHalf);  // bipolar level, centre
    in.set(ParamId::Cutoff, 0);
    EXPECT_EQ(in.synth().param(engine::Cutoff), kMinusOne);  // v
    in.set(ParamId::Envelope1Attack, 127);
    EXPECT_EQ(in.synth().envelope(0)->attack(), kOne);
    in.set(ParamId::DelayTime, 64);
    EXPECT_EQ(in.synth().delay()->length(), 64 * 44100 / 127);  // integers
    in.set(ParamId::Oscillator2Waveform, 2);
    EXPECT_EQ(in.synth().oscillator(1)->waveform(), engine::Pulse);
    in.set(ParamId::Oscillator1Octave, 0);
    EXPECT_EQ(in.synth().oscillator(0)->transpose(), -engine::Oscillator::kOctave);
    in.set(ParamId::FilterSlope, 1);
    EXPECT_EQ(in.synth().secondFilter(), 1);

    // A knob keeps the position it was given; a choice reads the synth.
    EXPECT_EQ(in.get(ParamId::Cutoff), 0);
    EXPECT_EQ(in.get(ParamId::Oscillator2Waveform), 2);
    EXPECT_EQ(in.get(ParamId::Oscillator1Octave), 0);
    // A choice outside its settings changes nothing.
    in.set(ParamId::Oscillator2Waveform, 3);
    in.set(ParamId::FilterSlope, -1);
    EXPECT_EQ(in.synth().oscillator(1)->waveform(), engine::Pulse);
    EXPECT_EQ(in.synth().secondFilter(), 1);
}

TEST(Instrument, TellsItsViewOfEveryChange) {
    testsupport::TempDirectory dir("instrument-view-");
    Instrument in(nullptr, dir.path().c_str());
    RecordingView view;
    in.setView(&view);

    in.set(ParamId::Cutoff, 30);
    in.set(ParamId::FilterSlope, 5);  // no such setting: nothing happens, nothing is heard
    in.setValue(ParamId::Resonance, kHalf);
    in.setValue(ParamId::DelayTime, kHalf);  // a length has no engine value: ignored
    ASSERT_EQ(in.saveCurrentProgram(), 0);
    EXPECT_EQ(in.selectProgram(0), SlotLoad::Loaded);
    EXPECT_EQ(in.selectProgram(1), SlotLoad::Empty);
    dir.writeText("PRG02.QRB", std::string(10, 'x'));
    EXPECT_EQ(in.selectProgram(2), SlotLoad::Refused);
    EXPECT_EQ(in.selectProgram(16), SlotLoad::OutOfRange);
    EXPECT_EQ(in.program(), 2);
    EXPECT_EQ(in.loadProgram(dir.file("PRG00.QRB").c_str()), 0);
    // The program saved holds the value; loaded, the knob shows it.
    EXPECT_EQ(in.get(ParamId::Resonance), core::knobPositionOfValue(params::parameter(ParamId::Resonance), kHalf));
    EXPECT_EQ(in.loadProgram(dir.file("PRG02.QRB").c_str()), 1);
    EXPECT_EQ(in.get(ParamId::Resonance), core::knobPositionOfValue(params::parameter(ParamId::Resonance), kHalf));
    in.setDefaults();

    const std::vector<std::string> expected = {
        "set cutoff", "replaced", "slot 0 0", "slot 1 1", "slot 2 2", "slot 2 3", "replaced", "replaced", "replaced",
    };
    EXPECT_EQ(view.heard, expected);
}

TEST(Instrument, ItsKnobPositionsAreThePanelsForAnyEngineValue) {
    testsupport::TempDirectory dir("instrument-positions-");
    SynthGUI panel(320, 240, nullptr, dir.path().c_str());
    Instrument& in = panel.instrument();
    std::mt19937 random(20270102);
    std::uniform_real_distribution<float> wide(-3.0f, 3.0f);
    for (int round = 0; round < 200; ++round) {
        for (const params::Parameter& p : params::kParameters) {
            if (!params::isKnob(p)) continue;
            SCOPED_TRACE(std::string(p.name) + " round " + std::to_string(round));
            if (p.mapping == params::Mapping::DelayLength) in.set(p.id, static_cast<int>(random() % 128));
            // Values past the knob's range too, as only a damaged file brings.
            else in.setValue(p.id, Sample(round < 100 ? wide(random) * 0.34f : wide(random)));
            // The core has worked out the position itself; the panel, its
            // view, has read the value back as its knobs do.
            EXPECT_EQ(in.get(p.id), panel.widgetById(p.control)->value());
        }
    }
}

TEST(ParameterTable, NamesFindTheirParameterInEverySpelling) {
    const struct {
        const char* name;
        ParamId id;
    } cases[] = {{"cutoff", ParamId::Cutoff},           {"Cutoff", ParamId::Cutoff},
                 {"lfo2ToCutoff", ParamId::Lfo2ToCutoff}, {"Lfo2ToCutoff", ParamId::Lfo2ToCutoff},
                 {"delayTime", ParamId::DelayTime},     {"filterSlope", ParamId::FilterSlope}};
    for (const auto& c : cases) {
        ASSERT_NE(params::findParameter(c.name), nullptr) << c.name;
        EXPECT_EQ(params::findParameter(c.name)->id, c.id) << c.name;
    }
    for (const char* none : {"", "CUTOFF", "cutoff ", "delay length", "Delay"})
        EXPECT_EQ(params::findParameter(none), nullptr) << none;
    EXPECT_EQ(params::parameterOfField("delay length")->id, ParamId::DelayTime);
    EXPECT_EQ(params::parameterOfController(74)->id, ParamId::Cutoff);
    EXPECT_EQ(params::parameterOfController(64), nullptr);  // the pedal
}

}  // namespace

namespace {

bool anySound(const Sample* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] != kZero) return true;
    return false;
}

TEST(Instrument, ANoteEndedBeforeTheAudioRendersItStillSoundsOneControlStep) {
    Instrument in;
    in.set(ParamId::Envelope1Release, 0);  // the quickest release
    Sample audio[512];
    in.render(audio, 100);  // anywhere inside a control step
    player::Voices::Notes started = {-1, -1};
    in.startVoices({40, 40}, started);
    in.releaseStruckVoices();
    // Put off to the first control step that begins a whole step after the
    // strike: 100 + 64 = 164 is inside the step that begins at 128, so 192.
    EXPECT_EQ(in.pendingReleaseAt(), 192);
    EXPECT_TRUE(in.gateOpen(0));
    // The player's routine release on the next pass leaves it standing.
    in.releaseVoices();
    EXPECT_EQ(in.pendingReleaseAt(), 192);

    in.render(audio, 92);  // up to 192: still open, sounding
    EXPECT_TRUE(in.gateOpen(0));
    EXPECT_TRUE(anySound(audio, 92));
    in.render(audio, 1);
    EXPECT_FALSE(in.gateOpen(0));
    EXPECT_EQ(in.pendingReleaseAt(), -1);

    // Rendered in one call instead, the same samples: the release splits
    // the call where its control step begins.
    Instrument whole, pieces;
    for (Instrument* i : {&whole, &pieces}) {
        i->render(audio, 100);
        player::Voices::Notes s = {-1, -1};
        i->startVoices({40, 47}, s);
        i->releaseStruckVoices();
    }
    Sample a[400], b[400];
    whole.render(a, 400);
    pieces.render(b, 92);
    pieces.render(b + 92, 308);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

TEST(Instrument, AReleaseAfterAWholeStepOrAPlainNoteOffIsNotPutOff) {
    Instrument in;
    Sample audio[512];
    player::Voices::Notes started = {-1, -1};
    in.startVoices({40, 40}, started);
    in.render(audio, 64);
    in.releaseStruckVoices();  // it has sounded a whole step
    EXPECT_EQ(in.pendingReleaseAt(), -1);
    EXPECT_FALSE(in.gateOpen(0));

    // A strike again, then the synth's own note-off: at once, as scores
    // and the buttons have it.
    started = {-1, -1};
    in.startVoices({40, 40}, started);
    in.releaseStruckVoices();
    EXPECT_NE(in.pendingReleaseAt(), -1);
    in.noteOff();
    EXPECT_EQ(in.pendingReleaseAt(), -1);
    EXPECT_FALSE(in.gateOpen(0));
    // And a strike before a put-off release happens keeps the voices sounding.
    in.startVoices({41, 41}, started);
    in.releaseStruckVoices();
    in.startVoices({43, 43}, started);
    EXPECT_EQ(in.pendingReleaseAt(), -1);
    in.render(audio, 512);
    EXPECT_TRUE(in.gateOpen(0));
}


// Live timing: the changes of events with an arrival time are made one
// buffer after it, on the control step at or after, and sound exactly as
// an untimed instrument that made them right there.
namespace timing {

constexpr int kBuffer = 512;
constexpr std::int64_t kSecond = 1000000000;
constexpr std::int64_t kMs = kSecond / 1000;

// The time the callback of buffer b is marked at: its first sample's.
constexpr std::int64_t markOf(int b) { return b * kBuffer * kSecond / Instrument::kSampleRate; }

// What an event does to the voices.
enum class Act { Strike, Release, StrikeAndRelease, Bend };

void act(Instrument& in, Act a, int value) {
    player::Voices::Notes started = {-1, -1};
    switch (a) {
    case Act::Strike: in.startVoices({value, value + 7}, started); break;
    case Act::Release: in.releaseStruckVoices(); break;
    case Act::StrikeAndRelease:
        in.startVoices({value, value + 7}, started);
        in.releaseStruckVoices();
        break;
    case Act::Bend: in.setPitchBend(value); break;
    }
}

struct Event {
    std::int64_t arrival;  // on the marks' clock
    Act act;
    int value;          // the note, or the bend's offset
    std::int64_t at;    // the sample where it must take effect
};

// Buffers 0 .. buffers-1 rendered as the audio callback renders them, each
// event handed over (as the main thread would) after the buffer in which it
// arrived has rendered, or late buffers after that.
std::vector<Sample> playLive(const std::vector<Event>& events, int buffers, int late = 0) {
    Instrument in;
    std::vector<Sample> out(static_cast<std::size_t>(buffers * kBuffer));
    std::size_t next = 0;
    for (int b = 0; b < buffers; ++b) {
        in.markBuffer(markOf(b), kBuffer);
        in.render(out.data() + b * kBuffer, kBuffer);
        for (; next < events.size() && events[next].arrival < markOf(b + 1 - late); ++next) {
            in.setEventTime(events[next].arrival);
            act(in, events[next].act, events[next].value);
        }
        in.setEventTime(Instrument::kNoTime);
    }
    return out;
}

// The same changes made untimed, each right at its sample (a release of a
// note of no length one control step after it).
std::vector<Sample> playAt(const std::vector<Event>& events, int buffers) {
    Instrument in;
    std::vector<Sample> out(static_cast<std::size_t>(buffers * kBuffer));
    std::int64_t done = 0;
    const auto upTo = [&](std::int64_t sample) {
        in.render(out.data() + done, static_cast<int>(sample - done));
        done = sample;
    };
    for (const Event& e : events) {
        upTo(e.at);
        if (e.act == Act::StrikeAndRelease) {
            act(in, Act::Strike, e.value);
            upTo(e.at + Instrument::kControlPeriod);
            in.releaseVoices();
        } else {
            act(in, e.act, e.value);
        }
    }
    upTo(buffers * kBuffer);
    return out;
}

bool anySound(const std::vector<Sample>& s) {
    for (Sample x : s)
        if (x != kZero) return true;
    return false;
}

}  // namespace timing

TEST(Instrument, ATimedEventTakesEffectOneBufferAfterItArrivesOnTheControlStepAtOrAfter) {
    using namespace timing;
    // An event's sample: the audio's sample at its arrival (the last
    // mark's first sample plus floor(time since it x 44,100)), one buffer
    // on, then up to the next control step.
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"on the mark of buffer 1: 512 + 512", {{markOf(1), Act::Strike, 40, 1024}}},
        {"1.5 ms on: 512 + 66 + 512 = 1090, on the step at 1152",
         {{markOf(1) + 1500 * kMs / 1000, Act::Strike, 40, 1152}}},
        {"a note of no length 5 ms on: 512 + 220 + 512 = 1244, the step at 1280, sounds one step",
         {{markOf(1) + 5 * kMs, Act::StrikeAndRelease, 45, 1280}}},
        {"a release that comes too soon is put off a step after its strike; a later one is timed",
         {{markOf(1) + 1500 * kMs / 1000, Act::Strike, 40, 1152},
          {markOf(1) + 2 * kMs, Act::Release, 0, 1216},
          {markOf(1) + 3 * kMs, Act::Strike, 43, 1216},  // 512 + 132 + 512 = 1156: after the strike before it
          {markOf(3) + 500 * kMs / 1000, Act::Release, 0, 2112}}},  // 1536 + 22 + 512 = 2070
        {"a bend and a strike together, in the order made",
         {{markOf(2) + 3 * kMs, Act::Bend, 256, 1728}, {markOf(2) + 3 * kMs, Act::Strike, 36, 1728}}},
    };
    for (const Case& c : cases) {
        const std::vector<Sample> live = playLive(c.events, 8);
        EXPECT_TRUE(anySound(live)) << c.what;
        EXPECT_EQ(live, playAt(c.events, 8)) << c.what;
    }
}

TEST(Instrument, ALateOrUntimedChangeIsMadeAtOnce) {
    using namespace timing;
    // Handed over a buffer after the one in which it arrived (a main thread
    // held up): its sample has been rendered, so it takes effect where the
    // next buffer begins, 1536, not later.
    const std::vector<Event> late = {{markOf(1) + 5 * kMs, Act::Strike, 40, 1536}};
    EXPECT_EQ(playLive(late, 6, 1), playAt(late, 6));

    // Before the audio has marked a buffer there is no timeline: at once,
    // as for the console's buttons.
    Instrument in;
    in.setEventTime(markOf(1));
    player::Voices::Notes started = {-1, -1};
    in.startVoices({40, 40}, started);
    EXPECT_TRUE(in.gateOpen(0));
    EXPECT_EQ(in.queuedChanges(), 0);
}

TEST(Instrument, AQueuedStrikeCountsAsSoundingForThePlayer) {
    using namespace timing;
    Instrument in;
    Sample audio[kBuffer];
    in.markBuffer(markOf(0), kBuffer);
    in.render(audio, kBuffer);
    in.setEventTime(markOf(0) + 2 * kMs);
    player::Voices::Notes started = {-1, -1};
    in.startVoices({40, 47}, started);
    EXPECT_EQ(in.queuedChanges(), 2);
    EXPECT_FALSE(in.gateOpen(0));  // not yet made
    // The player's next pass, the same note held: nothing more to strike,
    // although the gate is still closed; the next strike of the key is one.
    in.setEventTime(Instrument::kNoTime);
    in.startVoices({40, 47}, started);
    EXPECT_EQ(in.queuedChanges(), 2);
    in.setEventTime(markOf(0) + 3 * kMs);
    started = {-1, -1};
    in.startVoices({40, 47}, started);
    EXPECT_EQ(in.queuedChanges(), 4);
    // A bend reads back as it will be, before it is made.
    in.setPitchBend(128);
    EXPECT_EQ(in.pitchBend(), 128);
    in.markBuffer(markOf(1), kBuffer);
    in.render(audio, kBuffer);
    EXPECT_EQ(in.queuedChanges(), 0);
    EXPECT_TRUE(in.gateOpen(0));
}

}  // namespace
