// The MIDI layer over the real note player, panel and synth, with the fake
// machine of the note player's tests: notes through the stack (last-note
// priority, the pedal, hold, the voices' interval, keys outside the range),
// a MIDI-held note across passes without B, controllers turning knobs,
// program changes, the clock stepping the arpeggiator, and the channel mode
// messages.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Envelope.h"
#include "midi/MidiMessage.h"
#include "panel/SynthGUI.h"
#include "core/MidiControl.h"

using core::MidiControl;
#include "player/NotePlayer.h"
#include "programs/NotePlayerSettings.h"
#include "tests/player/PlayerFixture.h"

using controls::ControlId;
using controls::controlNumber;
using fixed::Sample;
using gui::GUIWidget;
using panel::SynthGUI;
using player::ConsoleButton;
using player::NotePlayer;
using testsupport::PlayerFixture;

namespace {

using midi::MessageKind;
using midi::MidiMessage;

MidiMessage on(int key, int channel = 0) {
    return {MessageKind::NoteOn, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key), 100};
}
MidiMessage off(int key, int channel = 0) {
    return {MessageKind::NoteOff, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(key), 0};
}
MidiMessage cc(int controller, int value, int channel = 0) {
    return {MessageKind::ControlChange, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(controller),
            static_cast<std::uint8_t>(value)};
}
MidiMessage program(int p) { return {MessageKind::ProgramChange, 0, static_cast<std::uint8_t>(p), 0}; }
MidiMessage realTime(MessageKind kind) { return {kind, 0, 0, 0}; }
const MidiMessage kPedalDown = cc(64, 127);
const MidiMessage kPedalUp = cc(64, 0);

class MidiControlTest : public PlayerFixture {
protected:
    MidiControlTest() : PlayerFixture("midi-control-test-") {}

    // A click with the audio running, as the program runs.
    void click(ConsoleButton b) {
        platform.letGo(b);
        playPasses(1);
    }
    // A user's turn: the pointer over the knob, then a nudge.
    void turnOnPanel(ControlId id, int position) {
        const GUIWidget* w = panel.widgetById(controlNumber(id));
        panel.pointerMove(w->x() + 8, w->y() + 8);
        panel.nudgeAtPointer(position - w->value());
    }
    int knob(ControlId id) const { return panel.widgetById(controlNumber(id))->value(); }
    bool sounding() { return synth().gateOpen(0) && synth().gateOpen(1); }
    bool silent() { return !synth().gateOpen(0) && !synth().gateOpen(1); }

    MidiControl midi{panel.instrument(), player};
};

struct StackCase {
    const char* name;
    bool hold;
    std::vector<MidiMessage> messages;
    int note;  // voice 0's synth note afterwards; -1: both voices released
};

TEST_F(MidiControlTest, TheNewestHeldKeySoundsAndPassesWithoutBLeaveItAlone) {
    const StackCase cases[] = {
        {"one key: key - 12", false, {on(60)}, 48},
        {"the newest key wins", false, {on(60), on(64)}, 52},
        {"releasing the newest returns to the one still held", false, {on(60), on(64), on(67), off(67)}, 52},
        {"releasing an older key keeps the newest", false, {on(60), on(64), off(60)}, 52},
        {"back through the stack to the first", false, {on(60), on(64), on(67), off(67), off(64)}, 48},
        {"the last key let go releases", false, {on(60), on(64), off(64), off(60)}, -1},
        {"a key let go twice is one release", false, {on(60), off(60), off(60)}, -1},
        {"a key never pressed changes nothing", false, {on(60), off(61)}, 48},
        {"the pedal keeps a released key", false, {kPedalDown, on(60), off(60)}, 48},
        {"the pedal up releases it", false, {kPedalDown, on(60), off(60), kPedalUp}, -1},
        {"the pedal keeps the newest over a held one", false, {on(60), kPedalDown, on(64), off(64)}, 52},
        {"pedal up returns to the key still held", false, {on(60), kPedalDown, on(64), off(64), kPedalUp}, 48},
        {"a key struck again under the pedal is held again", false,
         {kPedalDown, on(60), off(60), on(60), kPedalUp}, 48},
        {"a pedal value of 63 is up", false, {cc(64, 63), on(60), off(60)}, -1},
        {"hold keeps the last key sounding", true, {on(60), on(64), off(64), off(60)}, 48},
        {"below the range: up by octaves", false, {on(5)}, 5},
        {"the lowest key", false, {on(0)}, 0},
        {"above the range: down by octaves", false, {on(127)}, 91},
        {"the top of the range", false, {on(107)}, 95},
    };
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hold) click(ConsoleButton::VolumeDown);
        ASSERT_EQ(player.holdOn(), c.hold ? 1 : 0);
        for (const MidiMessage& m : c.messages) {
            midi.apply(m);
            playPasses(3);  // the pass's "not B, so release" must not cut a MIDI-held note
        }
        playPasses(50);
        if (c.note < 0) {
            EXPECT_TRUE(silent());
        } else {
            EXPECT_TRUE(sounding());
            EXPECT_EQ(synth().oscillator(0)->note(), c.note);
            EXPECT_EQ(player.noteNumber(0), c.note);
        }
        midi.apply(cc(MidiControl::kAllNotesOff, 0));
        midi.apply(kPedalUp);
        playPasses(3);  // a release that would cut a strike short waits for a control step
        ASSERT_TRUE(silent());
        ASSERT_EQ(player.holdOn(), 0);
    }
}

TEST_F(MidiControlTest, EveryNoteOnStrikesAndARepeatedKeySoundsToItsLastNoteOff) {
    midi.apply(on(60));
    EXPECT_EQ(synth().envelope(0)->stage(), engine::Attack) << "the key starts the voices at once";
    playPasses(2000);
    EXPECT_EQ(synth().envelope(0)->stage(), engine::Sustain) << "a held key runs on";
    // The same key again, as sequencers write repeated notes: it strikes
    // again, and sounds until its second note-off.
    midi.apply(on(60));
    EXPECT_EQ(synth().envelope(0)->stage(), engine::Attack);
    EXPECT_EQ(midi.stack().downs(60), 2);
    playPasses(2000);
    midi.apply(off(60));
    playPasses(3);
    EXPECT_TRUE(sounding()) << "the first note-off ends only the first note";
    midi.apply(off(60));
    playPasses(3);
    EXPECT_TRUE(silent());
    // Under the pedal too: the key is kept after its last note-off only.
    midi.apply(kPedalDown);
    for (const MidiMessage& m : {on(62), on(62), off(62)}) midi.apply(m);
    EXPECT_FALSE(midi.stack().released(62));
    midi.apply(off(62));
    EXPECT_TRUE(midi.stack().released(62));
    midi.apply(kPedalUp);
    playPasses(3);
    EXPECT_TRUE(silent());
}

struct IntervalCase {
    const char* name;
    int octave0, note0, octave1, note1;
    int key;
    int voice0, voice1;
};

TEST_F(MidiControlTest, VoiceOneKeepsTheIntervalTheSettingsSet) {
    const IntervalCase cases[] = {
        {"unison", 2, 0, 2, 0, 60, 48, 48},
        {"an octave and a fifth up", 2, 0, 3, 7, 60, 48, 67},
        {"a semitone down", 4, 5, 4, 4, 69, 57, 56},
        {"an octave below the lowest note moves up into range", 3, 0, 2, 0, 12, 0, 0},
        {"above the top moves down by octaves", 0, 0, 7, 11, 60, 48, 95},
    };
    for (const IntervalCase& c : cases) {
        SCOPED_TRACE(c.name);
        setVoices(c.octave0, c.note0, c.octave1, c.note1);
        midi.apply(on(c.key));
        playPasses(2);
        EXPECT_EQ(synth().oscillator(0)->note(), c.voice0);
        EXPECT_EQ(synth().oscillator(1)->note(), c.voice1);
        midi.apply(off(c.key));
        playPasses(1);
        ASSERT_TRUE(silent());
    }
}

TEST_F(MidiControlTest, OnlyTheChosenChannelPlays) {
    MidiControl channel2(panel.instrument(), player, 2);
    channel2.apply(on(60, 0));
    playPasses(2);
    EXPECT_TRUE(silent()) << "channel 1 is not channel 2";
    channel2.apply(cc(74, 0, 0));
    EXPECT_EQ(knob(ControlId::Cutoff), 127);
    channel2.apply(on(60, 1));
    playPasses(2);
    EXPECT_TRUE(sounding());
    channel2.apply(off(60, 0));
    playPasses(2);
    EXPECT_TRUE(sounding()) << "the note-off came on another channel";
    channel2.apply(off(60, 1));
    playPasses(1);
    EXPECT_TRUE(silent());
}

TEST_F(MidiControlTest, EveryKnobHasOneControllerThatTurnsItThroughThePanel) {
    struct Mapping {
        int controller;
        ControlId knob;
    };
    const Mapping standard[] = {
        {1, ControlId::Lfo2ToCutoff},    {7, ControlId::Volume},           {71, ControlId::Resonance},
        {72, ControlId::Envelope1Release}, {73, ControlId::Envelope1Attack}, {74, ControlId::Cutoff},
        {75, ControlId::Envelope1Decay}, {91, ControlId::DelayLevel},
    };
    for (const Mapping& m : standard) {
        ASSERT_NE(MidiControl::knobOfController(m.controller), nullptr) << m.controller;
        EXPECT_EQ(MidiControl::knobOfController(m.controller)->control, controlNumber(m.knob)) << m.controller;
    }
    for (int controller : {0, 2, 10, 64, 101, 116, 120, 127})
        EXPECT_EQ(MidiControl::knobOfController(controller), nullptr) << controller;

    // Every knob to its own value, then saved: the file is the one the same
    // turns on the panel save.
    int value = 3;
    std::vector<std::pair<ControlId, int>> expected;
    for (int controller = 0; controller < 128; ++controller) {
        const params::Parameter* row = MidiControl::knobOfController(controller);
        if (row == nullptr) continue;
        SCOPED_TRACE(controller);
        value = (value + 37) % 128;
        midi.apply(cc(controller, value));
        const int position = row->bipolar ? value - 64 : value;
        const auto id = static_cast<ControlId>(row->control);
        EXPECT_EQ(knob(id), position);
        EXPECT_EQ(panel.widgetById(SynthGUI::kLcdId)->value(), position) << "the LCD shows the turned knob";
        expected.emplace_back(id, position);
    }
    EXPECT_EQ(expected.size(), 22u);
    ASSERT_EQ(panel.saveCurrentProgram(), 0);
    panel.selectProgram(1);
    for (const auto& [id, position] : expected) turnOnPanel(id, position);
    ASSERT_EQ(panel.saveCurrentProgram(), 0);
    EXPECT_EQ(dir.read("PRG00.QRB"), dir.read("PRG01.QRB"));
    EXPECT_NE(dir.read("PRG00.QRB"), std::vector<char>()) << "no program saved";
}

TEST_F(MidiControlTest, BipolarKnobsTakeSixtyFourAsTheirCentre) {
    const int values[][2] = {{0, -64}, {64, 0}, {127, 63}};
    for (const auto& v : values) {
        midi.apply(cc(1, v[0]));
        EXPECT_EQ(knob(ControlId::Lfo2ToCutoff), v[1]) << v[0];
        EXPECT_EQ(synth().param(engine::Lfo2ToCutoff), panel.normalizedValue(panel.widgetById(controlNumber(ControlId::Lfo2ToCutoff))));
    }
}

TEST_F(MidiControlTest, ProgramChangeSelectsTheSlotAsThePanelsButtonsDo) {
    panel.selectProgram(5);
    midi.apply(cc(74, 0));  // the knob's end: it comes back from the file exactly
    ASSERT_EQ(panel.saveCurrentProgram(), 0);
    panel.selectProgram(0);
    ASSERT_EQ(knob(ControlId::Cutoff), 127);
    midi.apply(program(5));
    EXPECT_EQ(panel.program(), 5);
    EXPECT_EQ(knob(ControlId::Cutoff), 0);
    for (int ignored : {16, 100, 127}) {
        midi.apply(program(ignored));
        EXPECT_EQ(panel.program(), 5) << ignored;
    }
    midi.apply(program(0));
    EXPECT_EQ(panel.program(), 0);
    EXPECT_EQ(knob(ControlId::Cutoff), 127);
}

struct ClockCase {
    const char* name;
    bool start;  // a Start before the clocks
    int clocks;
    int offset;  // voice 0's arpeggio offset afterwards (mode 1, range 4)
};

TEST_F(MidiControlTest, ClockStepsTheArpeggiatorEverySixthClock) {
    const ClockCase cases[] = {
        {"Start: the first clock is the downbeat", true, 1, 0},
        {"Start: six clocks stay on the first step", true, 6, 0},
        {"Start: the seventh clock steps", true, 7, 1},
        {"Start: two sixteenths on", true, 13, 2},
        {"no Start: a step every sixth clock from the first", false, 6, 1},
        {"no Start: and again", false, 12, 2},
    };
    settings.arpMode = 1;
    settings.arpRange = 4;
    settings.arpStepMs = 999;  // far beyond the test: the clock must do the stepping
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        midi.apply(on(60));
        if (c.start) midi.apply(realTime(MessageKind::Start));
        for (int i = 0; i < c.clocks; ++i) {
            midi.apply(realTime(MessageKind::Clock));
            playPasses(2);  // 120 quarter notes a minute is a clock every 20.8 ms
        }
        EXPECT_TRUE(player.clockDriven());
        EXPECT_EQ(player.arpOffset(0), c.offset);
        EXPECT_EQ(synth().oscillator(0)->note(), 48 + 12 * c.offset) << "the note plays the step";
        midi.apply(realTime(MessageKind::Stop));
        EXPECT_FALSE(player.clockDriven());
        midi.apply(off(60));  // offsets back to 0, as B's release clears them
        playPasses(1);
        ASSERT_EQ(player.arpOffset(0), 0);
    }
}

TEST_F(MidiControlTest, WithoutClockTheStepTimeStepsAgain) {
    settings.arpMode = 1;
    settings.arpRange = 4;
    settings.arpStepMs = 100;
    midi.apply(on(60));
    midi.apply(realTime(MessageKind::Start));
    midi.apply(realTime(MessageKind::Clock));
    // While the clock counts, the step time does not step: passes up to
    // kClockTimeoutMs after the last clock keep it (the pass at 500 ms too).
    playPasses(static_cast<int>(NotePlayer::kClockTimeoutMs) + 1);
    EXPECT_TRUE(player.clockDriven());
    EXPECT_EQ(player.arpOffset(0), 0);
    // No clock for longer than the timeout: the step time counts from that pass.
    playPasses(1);
    EXPECT_FALSE(player.clockDriven());
    playPasses(99);
    EXPECT_EQ(player.arpOffset(0), 0);
    playPasses(1);
    EXPECT_EQ(player.arpOffset(0), 1);
    // Continue hands the steps to the clock again; Stop back at once.
    midi.apply(realTime(MessageKind::Continue));
    EXPECT_TRUE(player.clockDriven());
    playPasses(300);
    EXPECT_EQ(player.arpOffset(0), 1);
    midi.apply(realTime(MessageKind::Stop));
    playPasses(100);
    EXPECT_EQ(player.arpOffset(0), 1);
    playPasses(1);
    EXPECT_EQ(player.arpOffset(0), 2);
}

TEST_F(MidiControlTest, AllSoundOffAndAllNotesOffSilenceEvenWithHoldAndPedal) {
    for (int controller : {MidiControl::kAllSoundOff, MidiControl::kAllNotesOff}) {
        SCOPED_TRACE(controller);
        click(ConsoleButton::VolumeDown);
        ASSERT_EQ(player.holdOn(), 1);
        midi.apply(kPedalDown);
        midi.apply(on(60));
        midi.apply(on(64));
        midi.apply(off(64));
        playPasses(5);
        ASSERT_TRUE(sounding());
        midi.apply(cc(controller, 0));
        playPasses(5);
        EXPECT_TRUE(silent());
        EXPECT_TRUE(midi.stack().empty());
        EXPECT_EQ(player.holdOn(), 0) << "hold would start the voices again at the next pass";
        // The pedal is still down: a key released now is kept.
        midi.apply(on(62));
        midi.apply(off(62));
        playPasses(5);
        EXPECT_TRUE(sounding());
        midi.apply(kPedalUp);
        playPasses(1);
        EXPECT_TRUE(silent());
    }
}

TEST_F(MidiControlTest, ResetControllersLiftsThePedalAndReturnsTheKnobsToTheProgram) {
    midi.apply(cc(74, 10));
    midi.apply(cc(74, 30));
    midi.apply(cc(1, 100));
    turnOnPanel(ControlId::Resonance, 50);  // a knob turned on the panel stays where it is
    midi.apply(kPedalDown);
    midi.apply(on(60));
    midi.apply(off(60));
    playPasses(3);
    ASSERT_TRUE(sounding());
    midi.apply(cc(MidiControl::kResetControllers, 0));
    playPasses(1);
    EXPECT_FALSE(midi.sustainDown());
    EXPECT_TRUE(silent()) << "the pedal went up";
    EXPECT_EQ(knob(ControlId::Cutoff), 127) << "where program 0 put it, not the first controller value";
    EXPECT_EQ(knob(ControlId::Lfo2ToCutoff), 0);
    EXPECT_EQ(knob(ControlId::Resonance), 50);
    EXPECT_EQ(synth().param(engine::Cutoff), panel.normalizedValue(panel.widgetById(controlNumber(ControlId::Cutoff))));

    // Positions a controller moved in another program are not brought over.
    midi.apply(cc(74, 10));
    panel.selectProgram(1);
    midi.apply(cc(71, 90));
    midi.apply(cc(MidiControl::kResetControllers, 0));
    EXPECT_EQ(knob(ControlId::Cutoff), 127) << "program 1's own";
    EXPECT_EQ(knob(ControlId::Resonance), 0);
}

}  // namespace

namespace {

TEST_F(MidiControlTest, ANoteEndedBeforeTheAudioRendersItStillSoundsThenEnds) {
    // A note-on and its note-off between two audio buffers (a drum hit over
    // a MIDI port, a zero-length note in a file): the voices strike, sound
    // one control step and are released.
    midi.apply(on(60));
    midi.apply(off(60));
    EXPECT_TRUE(sounding());
    Sample buffer[512];
    panel.instrument().render(buffer, 512);
    EXPECT_TRUE(silent());
    bool heard = false;
    for (Sample s : buffer) heard = heard || s != fixed::kZero;
    EXPECT_TRUE(heard);
    EXPECT_EQ(panel.instrument().pendingReleaseAt(), -1);
}

}  // namespace

namespace {

MidiMessage bendTo(int value, int channel = 0) {
    return {MessageKind::PitchBend, static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(value & 0x7F),
            static_cast<std::uint8_t>(value >> 7)};
}

TEST(PitchBend, OffsetsAreRoundedToTheNearestStep) {
    const struct {
        int value, cents, offset;
    } cases[] = {
        {8192, 200, 0},    {16383, 200, 256},  {0, 200, -256},      {8193, 200, 0},    {12288, 200, 128},
        {8224, 200, 1},    {8208, 200, 1},     {8207, 200, 0},      {8176, 200, -1},   {16383, 0, 0},
        {16383, 2400, 3072}, {0, 2400, -3072}, {16383, 1200, 1536}, {10240, 50, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MidiControl::bendOffset(c.value, c.cents), c.offset) << c.value << " at " << c.cents << " cents";
}

TEST_F(MidiControlTest, BendMovesBothVoicesWithoutTouchingWhatAProgramStores) {
    midi.apply(on(36));  // synth note 24 on voice 0
    const Sample unbent = synth().oscillator(0)->period();
    midi.apply(bendTo(16383));
    EXPECT_EQ(synth().oscillator(0)->bend(), 256);
    EXPECT_EQ(synth().oscillator(1)->bend(), 256);
    EXPECT_EQ(synth().oscillator(0)->transpose(), 0) << "a bend is no transposition";
    // Two semitones up: note 24's period becomes note 26's, 73.42 Hz, exactly.
    engine::Oscillator reference;
    reference.setNote(26);
    EXPECT_EQ(synth().oscillator(0)->period(), reference.period());
    EXPECT_NE(synth().oscillator(0)->period(), unbent);
    // A new note keeps the bend; a saved program does not hold it.
    midi.apply(on(40));
    reference.setNote(30);
    EXPECT_EQ(synth().oscillator(0)->period(), reference.period());
    ASSERT_EQ(panel.saveCurrentProgram(), 0);
    midi.apply(bendTo(MidiControl::kBendCentre));
    ASSERT_EQ(panel.saveCurrentProgram(), 0);
    const std::vector<char> centred = dir.read("PRG00.QRB");
    midi.apply(bendTo(0));
    ASSERT_EQ(panel.saveCurrentProgram(), 0);
    EXPECT_EQ(dir.read("PRG00.QRB"), centred);
    // Reset and a program change both centre it.
    midi.apply(cc(MidiControl::kResetControllers, 0));
    EXPECT_EQ(synth().oscillator(0)->bend(), 0);
    midi.apply(bendTo(0));
    midi.apply({MessageKind::ProgramChange, 0, 1, 0});
    EXPECT_EQ(synth().oscillator(0)->bend(), 0);
}

TEST_F(MidiControlTest, RegisteredParameterZeroSetsTheBendRangeOfItsChannel) {
    EXPECT_EQ(midi.bendRangeCents(0), 200);
    // Range 12 semitones on channel 1 (0 here), data entry after choosing it.
    for (const MidiMessage& m : {cc(101, 0), cc(100, 0), cc(6, 12), cc(38, 0)}) midi.apply(m);
    EXPECT_EQ(midi.bendRangeCents(0), 1200);
    EXPECT_EQ(midi.bendRangeCents(1), 200) << "other channels keep theirs";
    midi.apply(bendTo(16383));
    EXPECT_EQ(synth().oscillator(0)->bend(), 1536);
    // Cents, and the limit of 24 semitones.
    midi.apply(cc(38, 50));
    EXPECT_EQ(midi.bendRangeCents(0), 1250);
    midi.apply(cc(6, 99));
    EXPECT_EQ(midi.bendRangeCents(0), 2400);
    // Another parameter chosen, or none (127, 127): data entry leaves the range.
    for (const MidiMessage& m : {cc(101, 0), cc(100, 1), cc(6, 3), cc(101, 127), cc(100, 127), cc(6, 3)})
        midi.apply(m);
    EXPECT_EQ(midi.bendRangeCents(0), 2400);
    // The programs' and renderers' --bend-range sets where every channel starts.
    midi.setBendRange(5);
    EXPECT_EQ(midi.bendRangeCents(0), 500);
    EXPECT_EQ(midi.bendRangeCents(15), 500);
    midi.setBendRange(30);
    EXPECT_EQ(midi.bendRangeCents(3), 2400);
}

}  // namespace
