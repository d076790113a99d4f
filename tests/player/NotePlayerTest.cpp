// The input pass on the real panel and synth, driven by a fake machine: the
// clock moves 1 ms per pass (the pass's own sleep), buttons are held and let
// go by the test, and the audio is rendered between passes where the sound
// matters.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Envelope.h"
#include "programs/NotePlayerSettings.h"
#include "gui/GUIWidgetLCD.h"
#include "panel/SynthGUI.h"
#include "player/NotePlayer.h"
#include "tests/player/PlayerFixture.h"

using fixed::kHalf;
using fixed::Sample;
using gui::GUIWidget;
using gui::GUIWidgetLCD;
using gui::KindButton;
using gui::KindLed;
using panel::SynthGUI;
using player::buttonNumber;
using player::ConsoleButton;
using player::NotePlayer;
using programs::NotePlayerSettings;
using testsupport::FakePlatform;
using testsupport::PlayerFixture;

namespace {

// The LCD is a widget of the panel like the knobs and LEDs, so its number is read through the same
// widgetById and value calls.
constexpr int kLcd = SynthGUI::kLcdId;

// Each TEST_F gets a fresh object of this class: a new directory, settings, panel, fake machine
// and player, with start values and timers already set by the base constructor. Settings written
// or buttons held in one test therefore do not reach the next.
class NotePlayerTest : public PlayerFixture {
protected:
    NotePlayerTest() : PlayerFixture("player-test-") {}

    // The pointer over the middle of a control, seen by the panel.
    void pointAt(int id) {
        // The offsets below are half the control's drawn size: a button is 16 by 8, an LED 8 by 8,
        // the rest 16 by 16. Knob 34, centred on (166, 102), thus has its corner at (158, 94).
        const GUIWidget* w = panel.widgetById(id);
        const int height = SynthGUI::controlKind(id) == KindButton ? 8 : (SynthGUI::controlKind(id) == KindLed ? 8 : 16);
        const int width = SynthGUI::controlKind(id) == KindLed ? 8 : 16;
        // Moving the mouse only changes the fake machine. The pass that follows carries the motion
        // to the panel, and without it a later A or L would act on whatever the pointer was over
        // before.
        platform.moveMouse(w->x() + width / 2, w->y() + height / 2);
        passes(1);
        ASSERT_EQ(panel.widgetAt(w->x() + width / 2, w->y() + height / 2), w);
    }
    void pointAtBackground() {
        // A spot with no widget under it. The assertion comes before the move, so a changed panel
        // layout stops the test here rather than as a wrong A action later.
        constexpr int x = 300, y = 123;
        ASSERT_EQ(panel.widgetAt(x, y), nullptr);
        platform.moveMouse(x, y);
        passes(1);
    }
    // From now on the first repeat tick comes 25 ms on, the next 26 ms later.
    void restartTimers() { player.startTimers(platform.clock); }
    // An arpeggio set up from nothing: B clicked with the arpeggiator off
    // clears the offsets, then the mode, range and both voices' octave, a
    // step every 20 ms. The timers are the caller's to restart.
    void setUpArpeggio(int mode, int range, int octave) {
        // The click runs a pass of its own, so the mode must be 0 by then, or that pass could step
        // the very offsets it is meant to clear. The wanted mode is written only afterwards.
        settings.arpMode = 0;
        click(ConsoleButton::B);
        settings.arpMode = mode;
        settings.arpRange = range;
        settings.arpStepMs = 20;
        settings.voiceOctave[0] = settings.voiceOctave[1] = octave;
    }

    // What the LCD holds as a number; while a message is up, a test reads the characters through
    // cell instead.
    int lcd() const { return panel.widgetById(kLcd)->value(); }
    int value(int id) const { return panel.widgetById(id)->value(); }
    // The voice's envelope stage, an engine value such as Attack or Sustain. It is read straight
    // from the synth, so it shows what the last pass or render left behind.
    int stage(unsigned voice) { return synth().envelope(voice)->stage(); }
};

// The quitting pass returns -1, so it is called directly: passes asserts a result of 0 and would
// fail on it.
TEST_F(NotePlayerTest, StartThenSelectQuitsBeforeAnyReleaseAction) {
    // The octaves 5 and 4 and notes 3 and 9 all differ from what a voice reset writes, 2 and 0, so
    // a reset that slipped through would show.
    setVoices(5, 3, 4, 9);
    platform.hold(ConsoleButton::Start);
    passes(3);
    platform.hold(ConsoleButton::Select);
    EXPECT_EQ(player.pass(), -1);
    // Neither START's voice reset nor SELECT's repeat step has run.
    EXPECT_EQ(settings.voiceOctave[0], 5);
    EXPECT_EQ(settings.voiceNote[1], 9);
    // Still the start value; a SELECT release would have made it 2.
    EXPECT_EQ(player.repeatStep(), 1);
}

TEST_F(NotePlayerTest, StartReleaseResetsVoicesWithoutShowingAnything) {
    setVoices(5, 3, 4, 9);
    std::vector<std::uint8_t> screen(320 * 240);
    // Drawing first leaves the panel with nothing waiting to be shown, so isDirty afterwards
    // speaks for the START click alone. The buffer is one byte per pixel of the 320 by 240 panel.
    panel.draw(screen.data());
    click(ConsoleButton::Start);
    EXPECT_EQ(settings.voiceOctave[0], 2);
    EXPECT_EQ(settings.voiceOctave[1], 2);
    EXPECT_EQ(settings.voiceNote[0], 0);
    EXPECT_EQ(settings.voiceNote[1], 0);
    EXPECT_FALSE(panel.isDirty()) << "the reset showed something";
}

// One row: a button clicked once for each entry of shown. The name goes into the trace, so a
// failure tells which row it came from.
struct ReleaseCycle {
    const char* name;
    ConsoleButton button;
    std::vector<int> shown;  // the LCD after each release
};

// The rows share one player and go on from its start values. Y starts at both voices and takes one
// click more than its cycle, ending on voice 0, which the LCD shows as 1 while editVoice gives 0.
// The other three rows go once round: the step wraps from 7 to 1, the mode from 7 to 0 and the
// range from 5 to 1.
TEST_F(NotePlayerTest, ReleasesStepTheirSettingAndShowIt) {
    const ReleaseCycle cycles[] = {
        {"Y: voice 0, voice 1, both", ConsoleButton::Y, {1, 2, -1, 1}},
        {"SELECT: repeat step", ConsoleButton::Select, {2, 3, 4, 5, 6, 7, 1}},
        {"X: arpeggiator mode", ConsoleButton::X, {1, 2, 3, 4, 5, 6, 7, 0}},
        {"A over the background: arpeggiator range", ConsoleButton::A, {5, 1, 2, 3, 4}},
    };
    // A acts on a control if one is under the pointer and steps the range only over the
    // background, so the pointer has to be parked first.
    pointAtBackground();
    for (const ReleaseCycle& c : cycles) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            click(c.button);
            EXPECT_EQ(lcd(), c.shown[i]) << "release " << i + 1;
        }
    }
    EXPECT_EQ(player.editVoice(), 0);
    EXPECT_EQ(player.repeatStep(), 1);
    EXPECT_EQ(player.repeatMs(), 25);
    EXPECT_EQ(settings.arpMode, 0);
    EXPECT_EQ(settings.arpRange, 4);
}

// The step starts at 1, 25 ms, so the first release gives 50 ms and the sixth 175 ms. The loop
// stops before the release that wraps to 1.
TEST_F(NotePlayerTest, SelectSetsTheRepeatIntervalToItsStep) {
    for (int step = 2; step <= 7; ++step) {
        click(ConsoleButton::Select);
        EXPECT_EQ(player.repeatMs(), 25 * step);
    }
}

// One click is a press and a release within a single pass, and the button must act once for the
// pair. The range staying at its start value of 4 shows that A did not also do its background
// action.
TEST_F(NotePlayerTest, AOverAButtonClicksItOnceAndLeavesTheRange) {
    pointAt(10);  // oscillator 1 waveform: Saw, Triangle, Pulse
    ASSERT_EQ(value(11), 1);
    click(ConsoleButton::A);
    EXPECT_EQ(value(11), 0);
    EXPECT_EQ(value(12), 1) << "one press steps Saw to Triangle, no further";
    EXPECT_EQ(synth().oscillator(0)->waveform(), engine::Triangle);
    EXPECT_EQ(settings.arpRange, 4);
    EXPECT_EQ(value(10), 0) << "the button is drawn released again";
}

TEST_F(NotePlayerTest, AFailedSaveShowsErrForTwoSecondsOfThePassClock) {
    // A directory in the slot file's place: slot 0 cannot be written.
    std::filesystem::create_directory(dir.file("PRG00.QRB"));
    // The error is text, so the test looks at the characters in the LCD's cells; value would give
    // only a number.
    const auto* display = static_cast<const GUIWidgetLCD*>(panel.widgetById(kLcd));
    pointAt(46);
    click(ConsoleButton::A);  // the pass that saves ends on the message's first tick
    ASSERT_TRUE(panel.lcdShowsMessage());
    EXPECT_EQ(display->cell(0), 'E');
    // The count runs from the end of the click's pass: after kLcdMessageMs - 1 further passes the
    // message is still up, and the next one takes it down. This pins the limit to the exact
    // millisecond.
    passes(static_cast<int>(SynthGUI::kLcdMessageMs) - 1);  // 1 ms each
    EXPECT_TRUE(panel.lcdShowsMessage());
    passes(1);
    EXPECT_FALSE(panel.lcdShowsMessage());
    EXPECT_EQ(display->cell(2), '0') << "the slot number is back";

    // A release that shows a value ends the message at once.
    click(ConsoleButton::A);
    ASSERT_TRUE(panel.lcdShowsMessage());
    // The pointer is still on the save button, which does not matter to X: it steps the
    // arpeggiator mode from 0 to 1, and showing that 1 replaces the message.
    click(ConsoleButton::X);
    EXPECT_FALSE(panel.lcdShowsMessage());
    EXPECT_EQ(lcd(), 1);
}

// On a knob, A is a way to read the value: it goes to the LCD, while the knob and the arpeggiator
// range stay as they were.
TEST_F(NotePlayerTest, AOverAKnobReportsItWithoutChangingIt) {
    pointAt(33);  // cutoff, at 127
    click(ConsoleButton::A);
    EXPECT_EQ(value(33), 127);
    EXPECT_EQ(lcd(), 127);
    EXPECT_EQ(settings.arpRange, 4);
}

// One edit of one repeat tick, with both voices' values before and after it, so that a voice not
// selected is checked for staying put as well.
struct EditCase {
    const char* name;
    int yPresses;  // 0: both voices, 1: voice 0, 2: voice 1
    int octave[2], note[2];
    ConsoleButton direction;
    int wantOctave[2], wantNote[2];
    int shown;  // kUnchanged: the LCD keeps what it showed
};
// A marker far from the numbers the rows expect on the LCD, so it cannot be taken for one of them.
constexpr int kUnchanged = -1000;

// Notes show as note + 1, so 11 shows as 12. An octave shows as it is when one voice is edited but
// as octave + 1 when both are: 4 on voice 0 alone shows 4, on both it shows 5. The range runs from
// octave 0 note 0 to octave 7 note 11; at either end the edit changes nothing but still shows the
// value.
TEST_F(NotePlayerTest, BAndADirectionEditNotesAndOctavesWithinTheirRange) {
    const EditCase cases[] = {
        {"right at the top stays and shows 12", 0, {7, 7}, {11, 11}, ConsoleButton::Right, {7, 7}, {11, 11}, 12},
        {"right wraps into the next octave", 0, {2, 2}, {11, 11}, ConsoleButton::Right, {3, 3}, {0, 0}, 1},
        {"left wraps into the octave below", 0, {2, 2}, {0, 0}, ConsoleButton::Left, {1, 1}, {11, 11}, 12},
        {"left at the bottom stays", 0, {0, 0}, {0, 0}, ConsoleButton::Left, {0, 0}, {0, 0}, 1},
        {"up on voice 0 shows its octave", 1, {3, 3}, {0, 0}, ConsoleButton::Up, {4, 3}, {0, 0}, 4},
        {"up on both shows voice 0's octave + 1", 0, {3, 3}, {0, 0}, ConsoleButton::Up, {4, 4}, {0, 0}, 5},
        {"up at octave 7 stays", 0, {7, 6}, {0, 0}, ConsoleButton::Up, {7, 7}, {0, 0}, 8},
        {"down on voice 1 at octave 0 stays", 2, {3, 0}, {0, 0}, ConsoleButton::Down, {3, 0}, {0, 0}, 0},
        {"right on voice 1 shows its note", 2, {2, 2}, {4, 6}, ConsoleButton::Right, {2, 2}, {4, 7}, 8},
        {"a diagonal does not edit", 0, {2, 2}, {5, 5}, ConsoleButton::UpLeft, {2, 2}, {5, 5}, kUnchanged},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row builds its own panel and player, since the voice being edited and the LCD would
        // otherwise carry over from the row before. The settings are declared first because the
        // panel and the player refer to them and must be destroyed before them.
        NotePlayerSettings s;
        testsupport::TempDirectory d("player-test-");
        SynthGUI p(320, 240, &s, d.path().c_str());
        FakePlatform f;
        NotePlayer n(&p, p.instrument(), s, f);
        n.setStartValues();
        n.startTimers(f.clock);
        // The start values edit both voices, so no click keeps both, one selects voice 0 and two
        // select voice 1. The pass is called on n because the fixture's helpers drive the other
        // player.
        for (int i = 0; i < c.yPresses; ++i) {
            f.letGo(ConsoleButton::Y);
            ASSERT_EQ(n.pass(), 0);
        }
        s.voiceOctave[0] = c.octave[0];
        s.voiceOctave[1] = c.octave[1];
        s.voiceNote[0] = c.note[0];
        s.voiceNote[1] = c.note[1];
        // Read after the Y clicks, as each of them writes to the LCD too.
        const int before = p.widgetById(kLcd)->value();
        f.hold(ConsoleButton::B);
        f.hold(c.direction);
        n.startTimers(f.clock);
        // One repeat tick: at 25 ms; the next would come at 51.
        for (int i = 0; i < 40; ++i) ASSERT_EQ(n.pass(), 0);
        for (int v = 0; v < 2; ++v) {
            EXPECT_EQ(s.voiceOctave[v], c.wantOctave[v]) << "voice " << v;
            EXPECT_EQ(s.voiceNote[v], c.wantNote[v]) << "voice " << v;
        }
        EXPECT_EQ(p.widgetById(kLcd)->value(), c.shown == kUnchanged ? before : c.shown);
    }
}

TEST_F(NotePlayerTest, HeldEditRepeatsEveryRepeatTick) {
    setVoices(2, 0, 2, 0);
    platform.hold(ConsoleButton::B);
    platform.hold(ConsoleButton::Right);
    restartTimers();
    // Ticks at 25 ms, then every 26: the interval counts from after the
    // sleep of the pass that acted.
    passes(25);
    // Pass k sees the clock at k - 1 ms because the sleep comes at its end. The 25th sees 24 and
    // does nothing; the 26th sees 25 and edits, then sleeps to 26, from where the next 25 ms
    // count. The second edit thus falls to the 52nd pass, which sees 51.
    EXPECT_EQ(settings.voiceNote[0], 0);
    passes(1);
    EXPECT_EQ(settings.voiceNote[0], 1);
    passes(25);
    EXPECT_EQ(settings.voiceNote[0], 1);
    passes(1);
    EXPECT_EQ(settings.voiceNote[0], 2);
}

// The step time moves by 2 per repeat tick: 996, 998, then 0 in place of 1000, then 2.
TEST_F(NotePlayerTest, VolumeUpRaisesTheStepTimeAndWrapsFrom998ToZero) {
    settings.arpStepMs = 996;
    platform.hold(ConsoleButton::VolumeUp);
    restartTimers();
    const int expected[] = {998, 0, 2};
    for (int want : expected) {
        const int before = settings.arpStepMs;
        // Ticks are at most 26 passes apart, so 30 are enough for one, and stopping at the change
        // keeps a second from slipping in before the check.
        for (int i = 0; i < 30 && settings.arpStepMs == before; ++i) passes(1);
        EXPECT_EQ(settings.arpStepMs, want);
        EXPECT_EQ(lcd(), want);
    }
}

TEST_F(NotePlayerTest, LLowersTheKnobUnderThePointerOncePerRepeatTick) {
    pointAt(33);  // cutoff, 127
    platform.hold(ConsoleButton::L);
    restartTimers();
    std::vector<std::uint32_t> when;  // clock at each change
    int last = value(33);
    // With ticks at 25, 51, 77, 103 and 129 ms, the last of the 130 passes, which sees 129, makes
    // the fifth change: 127 down to 122. The clock is noted after the pass's sleep, one later than
    // the tick, which leaves the differences as they are.
    for (int i = 0; i < 130; ++i) {
        passes(1);
        if (value(33) != last) {
            EXPECT_EQ(value(33), last - 1) << "one step per tick";
            last = value(33);
            when.push_back(platform.clock);
        }
    }
    ASSERT_EQ(when.size(), 5u);
    for (std::size_t i = 1; i < when.size(); ++i) EXPECT_EQ(when[i] - when[i - 1], 26u) << "25 ms after the last pass that acted";
    EXPECT_EQ(lcd(), 122);
    // The nudges must reach the sound as well as the drawing, so the engine's parameter is
    // compared with the knob's position.
    EXPECT_EQ(synth().param(engine::Cutoff), panel.normalizedValue(panel.widgetById(33)));

    // SELECT's next repeat step doubles the interval; R raises.
    platform.letGo(ConsoleButton::L);
    // This pass takes in the release of L before SELECT and R follow. The variable last keeps 122,
    // from which R counts up.
    passes(1);
    click(ConsoleButton::Select);
    platform.hold(ConsoleButton::R);
    restartTimers();
    when.clear();
    // At 50 ms the ticks come at 50, 101 and 152 ms, so 160 passes hold exactly three, 51 apart.
    for (int i = 0; i < 160; ++i) {
        passes(1);
        if (value(33) != last) {
            EXPECT_EQ(value(33), last + 1);
            last = value(33);
            when.push_back(platform.clock);
        }
    }
    ASSERT_EQ(when.size(), 3u);
    EXPECT_EQ(when[1] - when[0], 51u);
}

// An LED shows a state and is not something to turn. The 100 passes span several 25 ms repeat
// intervals, so a nudge would have had its chance to change the LED, the LCD or the waveform.
TEST_F(NotePlayerTest, LOverAnLedChangesNothing) {
    pointAt(11);  // the lit Saw LED of oscillator 1
    const int shown = lcd();
    platform.hold(ConsoleButton::L);
    passes(100);
    EXPECT_EQ(value(11), 1);
    EXPECT_EQ(value(12), 0);
    EXPECT_EQ(lcd(), shown);
    EXPECT_EQ(synth().oscillator(0)->waveform(), engine::Saw);
}

// A pass moves by the speed gathered so far and only then raises it by 0x1800, 0.09375 px, so the
// first pass moves by 0.
TEST_F(NotePlayerTest, OnePassOfADirectionDoesNotMoveAndTwentyNineReachTopSpeed) {
    platform.hold(ConsoleButton::Right);
    passes(1);
    EXPECT_EQ(player.cursorX(), 160 << 16);
    EXPECT_EQ(player.cursorSpeedX(), 0x1800);
    // After 28 passes the speed would be 28 x 0x1800 = 0x2A000, above the top, and is held at
    // 0x29000. The 29th pass is the first to move by that capped speed.
    passes(27);
    const std::int32_t before = player.cursorX();
    passes(1);  // the 29th
    EXPECT_EQ(player.cursorX() - before, 0x29000) << "2.5625 px in the 29th pass";
    EXPECT_EQ(player.cursorSpeedX(), 0x29000) << "and no faster";
    // 0 + 0.09375 + ... + 2.53125 + 2.5625 = 38 px.
    EXPECT_EQ(player.cursorX(), 198 << 16);
    EXPECT_EQ(player.cursorY(), 120 << 16);
    ASSERT_FALSE(platform.warps.empty());
    // The position is in 16.16 fixed point and a warp takes whole pixels: 198 << 16 is asked for
    // as 198.
    EXPECT_EQ(platform.warps.back(), std::make_pair(198, 120));

    // With no direction held the next pass drops the speed to 0 at once, without slowing down
    // gradually.
    platform.buttons[buttonNumber(ConsoleButton::Right)] = 0;
    passes(1);
    EXPECT_EQ(player.cursorSpeedX(), 0);
}

// Each direction starts where the one before ended, so the moves are measured as differences. The
// eight together lead back to the centre, which keeps the pointer away from the edges, where its
// position would be corrected.
TEST_F(NotePlayerTest, EveryDirectionMovesItsAxes) {
    struct Direction {
        ConsoleButton button;
        int dx, dy;
    };
    const Direction directions[] = {
        {ConsoleButton::Up, 0, -1},       {ConsoleButton::UpRight, 1, -1}, {ConsoleButton::Right, 1, 0},
        {ConsoleButton::DownRight, 1, 1}, {ConsoleButton::Down, 0, 1},     {ConsoleButton::DownLeft, -1, 1},
        {ConsoleButton::Left, -1, 0},     {ConsoleButton::UpLeft, -1, -1},
    };
    // Ten passes: 0 + 1 + ... + 9 steps of 0x1800.
    constexpr std::int32_t kTen = 45 * 0x1800;
    for (const Direction& d : directions) {
        SCOPED_TRACE(buttonNumber(d.button));
        const std::int32_t x = player.cursorX(), y = player.cursorY();
        platform.hold(d.button);
        passes(10);
        platform.buttons[buttonNumber(d.button)] = 0;
        // A pass with nothing held brings the speed back to 0. Without it the next direction would
        // not begin from rest and would travel further than kTen.
        passes(1);
        EXPECT_EQ(player.cursorX() - x, d.dx * kTen);
        EXPECT_EQ(player.cursorY() - y, d.dy * kTen);
    }
}

// B turns the directions into note edits, so the pad must neither move nor ask for a warp. A
// diagonal is held because it would otherwise move both axes.
TEST_F(NotePlayerTest, BHeldStopsThePointer) {
    platform.hold(ConsoleButton::B);
    platform.hold(ConsoleButton::DownRight);
    passes(20);
    EXPECT_EQ(player.cursorX(), 160 << 16);
    EXPECT_EQ(player.cursorY(), 120 << 16);
    EXPECT_TRUE(platform.warps.empty());
}

TEST_F(NotePlayerTest, TheStoredPositionStaysOnTheScreen) {
    platform.moveMouse(1, 238);
    passes(1);
    platform.hold(ConsoleButton::DownLeft);
    passes(60);
    // At most one pass's movement beyond the edge, brought back next pass.
    EXPECT_GE(player.cursorX(), -0x29000);
    EXPECT_LE(player.cursorY(), (240 << 16) + 0x29000);
    for (const auto& [x, y] : platform.warps) {
        EXPECT_GE(x, -3);
        EXPECT_LE(y, 243);
    }
    // The stored position may lie past the edge, but the machine keeps the pointer on the pixels 0
    // to 319 and 0 to 239.
    EXPECT_EQ(platform.mouseX, 0);
    EXPECT_EQ(platform.mouseY, 239);
}

// Warps belong to the pad alone: with no direction held a pass asks for none, so the mouse is
// free. Once a direction is held, the pad starts from the position the mouse left.
TEST_F(NotePlayerTest, AMouseMoveIsNeverWarpedBackAndThePadGoesOnFromIt) {
    platform.moveMouse(40, 50);
    passes(5);
    platform.moveMouse(42, 51);
    passes(5);
    EXPECT_TRUE(platform.warps.empty()) << "the pass pulled the mouse";

    platform.hold(ConsoleButton::Right);
    passes(4);  // 0 + 0.09375 + 0.1875 + 0.28125 px
    // The four passes add up to 0.5625 px, so x is 42.5625 and still pixel 42. That is why every
    // warp so far must name the same pixel.
    EXPECT_EQ(player.cursorX() >> 16, 42);
    EXPECT_EQ(player.cursorY(), 51 << 16);
    ASSERT_FALSE(platform.warps.empty());
    for (const auto& warp : platform.warps) EXPECT_EQ(warp, std::make_pair(42, 51));

    // A mouse move while the pad is held: the pad carries on from there.
    platform.moveMouse(200, 100);
    passes(2);
    EXPECT_EQ(platform.warps.back().second, 100);
    // The pad keeps its speed through the mouse move: the fifth and sixth passes add 0.375 and
    // 0.46875 px to 200, which stays below 201.
    EXPECT_GE(platform.warps.back().first, 200);
    EXPECT_LE(platform.warps.back().first, 201);
}

TEST_F(NotePlayerTest, ThePadDragsAKnobHeldByTheMouseButton) {
    pointAt(34);  // resonance, 0, centre (166, 102)
    platform.mouseButton(true);
    // The panel has to see the button press and grab the knob before the pad moves, or the motion
    // would only pass over it.
    passes(1);
    platform.hold(ConsoleButton::Up);
    passes(10);  // 4.21875 px up: the pointer at 97.78, pixel 97
    platform.buttons[buttonNumber(ConsoleButton::Up)] = 0;
    passes(1);  // the last warp's motion reaches the panel
    // From pixel 102 to 97 is five pixels up, and the knob gains one per pixel. The value follows
    // whole pixels, so the fraction of the pad's position does not count.
    EXPECT_EQ(value(34), 5);
    platform.mouseButton(false);
    passes(1);
    EXPECT_EQ(panel.grabbed(), nullptr);
}

// The offsets are in octaves, one per voice, listed in the order in which the steps leave them.
struct ArpSequence {
    const char* name;
    int mode, range, octave;
    std::vector<std::pair<int, int>> offsets;  // after each step
};

// A step moves the offset by one and goes back to 0 once it passes the range or takes octave +
// offset outside 0 to 7. At octave 5 the offsets 1 and 2 reach 6 and 7, and the third step would
// reach 8, so it gives 0 although the range is 4. In mode 3 voice 1 takes the negative of voice
// 0's offset.
TEST_F(NotePlayerTest, ArpeggiatorModesOneToThreeStepTheOffsets) {
    const ArpSequence sequences[] = {
        {"mode 1 range 4", 1, 4, 2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {0, 0}, {1, 1}}},
        {"mode 1 resets a sum above 7", 1, 4, 5, {{1, 1}, {2, 2}, {0, 0}, {1, 1}, {2, 2}, {0, 0}}},
        {"mode 2 resets a sum below 0", 2, 4, 2, {{-1, -1}, {-2, -2}, {0, 0}, {-1, -1}}},
        {"mode 2 starts again below minus the range", 2, 3, 5, {{-1, -1}, {-2, -2}, {-3, -3}, {0, 0}, {-1, -1}}},
        {"mode 3 takes the voices apart", 3, 2, 3, {{1, -1}, {2, -2}, {0, 0}, {1, -1}}},
    };
    for (const ArpSequence& s : sequences) {
        SCOPED_TRACE(s.name);
        // The set-up clicks B and so uses up a pass; the timers are restarted after it so that the
        // first step comes a full interval later.
        setUpArpeggio(s.mode, s.range, s.octave);
        restartTimers();
        std::vector<std::pair<int, int>> seen;
        std::pair<int, int> last{player.arpOffset(0), player.arpOffset(1)};
        // Steps are about 21 passes apart and the longest list has six, so 400 passes are ample
        // and serve only to end a run that never steps. Only changes are recorded, as most passes
        // leave the offsets alone.
        for (int i = 0; i < 400 && seen.size() < s.offsets.size(); ++i) {
            passes(1);
            const std::pair<int, int> now{player.arpOffset(0), player.arpOffset(1)};
            if (now != last) seen.push_back(now);
            last = now;
        }
        EXPECT_EQ(seen, s.offsets);
    }
}

// The arpeggiator keeps time as the repeat does: the 31st pass sees 30 ms and steps, and the next
// interval starts after its sleep, so the second step falls to the 62nd pass, at 61 ms.
TEST_F(NotePlayerTest, ArpeggiatorStepsComeEveryStepTime) {
    settings.arpMode = 1;
    settings.arpStepMs = 30;
    restartTimers();
    passes(30);
    EXPECT_EQ(player.arpOffset(0), 0);
    passes(1);
    EXPECT_EQ(player.arpOffset(0), 1);
    passes(30);
    EXPECT_EQ(player.arpOffset(0), 1);
    passes(1);
    EXPECT_EQ(player.arpOffset(0), 2);
}

// The numbers in randoms are handed out in order, so a row also fixes which draw goes to which
// voice and value.
struct ArpRandomCase {
    const char* name;
    int mode, range, octave;
    std::vector<int> randoms;
    int offset0, offset1;
    int note0, note1;
    int stepMs;
};

// The expected offsets are u x 2 x range cut to a whole number, less the range. With range 3, u =
// 0 gives -3 and u just below 1 gives 5 - 3 = 2. A note is u x 12 cut in the same way, 0 to 11.
// With range 4 at octave 6 the top draw gives 3, and as 9 is above 7 that offset becomes 0.
TEST_F(NotePlayerTest, RandomModesDrawFromTheGenerator) {
    // Inside this test the name hides fixed::kHalf, which is a different value.
    constexpr int kHalf = 1 << 30;  // u = 0.5
    constexpr int kTop = RAND_MAX;  // u just below 1
    const ArpRandomCase cases[] = {
        {"mode 4: one offset for both", 4, 2, 3, {0}, -2, -2, 5, 5, 20},
        {"mode 4: u 0.5 is no offset", 4, 2, 3, {kHalf}, 0, 0, 5, 5, 20},
        {"mode 5: an offset each, voice 0 first", 5, 3, 3, {0, kTop}, -3, 2, 5, 5, 20},
        {"mode 5: a sum above 7 is dropped", 5, 4, 6, {kTop, 0}, 0, -4, 5, 5, 20},
        {"mode 6: and a step time modulo 999", 6, 2, 3, {kHalf, kHalf, 1000}, 0, 0, 5, 5, 1},
        {"mode 7: notes first, then offsets", 7, 2, 3, {0, kTop, kHalf, 0}, 0, -2, 0, 11, 20},
    };
    for (const ArpRandomCase& c : cases) {
        SCOPED_TRACE(c.name);
        setUpArpeggio(c.mode, c.range, c.octave);
        // Modes 4 to 6 must leave the notes alone, so 5 has to survive them; mode 7 replaces it.
        settings.voiceNote[0] = settings.voiceNote[1] = 5;
        platform.randoms.assign(c.randoms.begin(), c.randoms.end());
        restartTimers();
        // The loop ends with the pass that takes the last number. This matters in mode 6, where
        // 1000 modulo 999 sets a 1 ms step time and further passes would soon want more numbers.
        for (int i = 0; i < 40 && !platform.randoms.empty(); ++i) passes(1);
        ASSERT_TRUE(platform.randoms.empty()) << "no step drew the numbers";
        EXPECT_EQ(player.arpOffset(0), c.offset0);
        EXPECT_EQ(player.arpOffset(1), c.offset1);
        EXPECT_EQ(settings.voiceNote[0], c.note0);
        EXPECT_EQ(settings.voiceNote[1], c.note1);
        EXPECT_EQ(settings.arpStepMs, c.stepMs);
    }
}

TEST_F(NotePlayerTest, BReleaseClearsTheOffsetsOnlyWithHoldOff) {
    settings.arpMode = 1;
    settings.arpStepMs = 5;
    passes(10);
    ASSERT_NE(player.arpOffset(0), 0);
    // Mode 0 freezes the offsets, so what the next click does to them is not mixed up with a step
    // in the same pass.
    settings.arpMode = 0;
    click(ConsoleButton::VolumeDown);  // hold on clears them too
    ASSERT_EQ(player.holdOn(), 1);
    EXPECT_EQ(player.arpOffset(0), 0);
    settings.arpMode = 1;
    passes(10);
    settings.arpMode = 0;
    // Kept for comparison: with hold on, the B release has to leave this exact offset, not just
    // one other than 0.
    const int offset = player.arpOffset(0);
    ASSERT_NE(offset, 0);
    click(ConsoleButton::B);
    EXPECT_EQ(player.arpOffset(0), offset) << "hold keeps the arpeggio";
    click(ConsoleButton::VolumeDown);
    ASSERT_EQ(player.holdOn(), 0);
    click(ConsoleButton::B);
    EXPECT_EQ(player.arpOffset(0), 0);
}

TEST_F(NotePlayerTest, BPlaysBothVoicesAndItsReleaseReleasesThem) {
    // A note number is octave x 12 + note, so voice 0 gets 3 x 12 + 4 = 40 and voice 1 gets 1 x 12
    // + 7 = 19.
    setVoices(3, 4, 1, 7);
    EXPECT_EQ(stage(0), engine::Idle);
    platform.hold(ConsoleButton::B);
    playPasses(1);
    EXPECT_EQ(synth().oscillator(0)->note(), 40);
    EXPECT_EQ(synth().oscillator(1)->note(), 19);
    EXPECT_NE(stage(0), engine::Idle);
    EXPECT_NE(stage(1), engine::Idle);
    platform.letGo(ConsoleButton::B);
    // No audio is rendered after this pass, so the envelopes are caught in Release before they can
    // run on.
    passes(1);
    EXPECT_EQ(stage(0), engine::Release);
    EXPECT_EQ(stage(1), engine::Release);
}

TEST_F(NotePlayerTest, HoldPlaysWithoutBAndItsEndReleases) {
    // VolumeDown acts as a switch: the first click turns hold on and opens the gate without B, the
    // second turns it off and releases both voices.
    click(ConsoleButton::VolumeDown);
    EXPECT_EQ(player.holdOn(), 1);
    EXPECT_EQ(stage(0), engine::Attack) << "switching hold on opens the gate";
    playPasses(50);
    EXPECT_NE(stage(0), engine::Release);
    click(ConsoleButton::VolumeDown);
    EXPECT_EQ(player.holdOn(), 0);
    EXPECT_EQ(stage(0), engine::Release);
    EXPECT_EQ(stage(1), engine::Release);
}

// The lock hooks: they count, notice a lock taken while held, and notice
// voice 0's gate changing between a lock and its unlock.
const engine::Synth* lockedSynth = nullptr;
// The hooks are plain functions and cannot carry a test's state, so the counters live here. They
// outlast a test and have to be reset before the hooks are installed.
int locks = 0, unlocks = 0, gateChangesUnderLock = 0;
bool lockHeld = false, lockNested = false, gateAtLock = false;
void countingLock() {
    ++locks;
    lockNested = lockNested || lockHeld;
    lockHeld = true;
    // The gate is sampled on entry and compared on exit. A gate that moves outside the pair looks
    // the same at both ends and adds nothing. The synth pointer must be set before the first lock.
    gateAtLock = lockedSynth->gateOpen(0);
}
void countingUnlock() {
    ++unlocks;
    lockHeld = false;
    // The comparison adds 1 if the gate differs and 0 if not, so the total counts the lock spans
    // in which it changed.
    gateChangesUnderLock += lockedSynth->gateOpen(0) != gateAtLock;
}

TEST_F(NotePlayerTest, NotesStartAndReleaseUnderTheSynthLock) {
    lockedSynth = &synth();
    locks = unlocks = gateChangesUnderLock = 0;
    lockHeld = lockNested = false;
    panel.setSynthLock(countingLock, countingUnlock);

    platform.hold(ConsoleButton::B);
    passes(1);
    EXPECT_TRUE(synth().gateOpen(0));
    // Exactly one change, from closed to open, within a lock span; the release below adds the
    // second. The open gate checked just before shows that the note did start.
    EXPECT_EQ(gateChangesUnderLock, 1) << "the note started outside the lock";
    platform.letGo(ConsoleButton::B);
    passes(1);
    EXPECT_FALSE(synth().gateOpen(0));
    EXPECT_EQ(gateChangesUnderLock, 2) << "the note was released outside the lock";
    EXPECT_GT(locks, 0);
    EXPECT_EQ(locks, unlocks);
    EXPECT_FALSE(lockHeld);
    EXPECT_FALSE(lockNested);

    // Half a pair is no lock.
    panel.setSynthLock(countingLock, nullptr);
    const int before = locks;
    platform.hold(ConsoleButton::B);
    passes(1);
    EXPECT_TRUE(synth().gateOpen(0));
    EXPECT_EQ(locks, before);
}

// Attack and decay slow enough to take several passes each.
void slowEnvelopes(SynthGUI& panel) {
    for (int id : {0, 1, 4, 5}) {
        GUIWidget* knob = panel.widgetById(id);
        panel.pointerMove(knob->x() + 8, knob->y() + 8);
        // A nudge is relative and acts on the knob under the panel's pointer, so the pointer goes
        // to the knob's middle first and the amount is the target less the present value: a knob
        // at 100 would get -60 to reach 40. The panel is called directly, so no pass runs and no
        // time goes by.
        panel.nudgeAtPointer(40 - knob->value());
    }
    GUIWidget* sustain = panel.widgetById(2);
    panel.pointerMove(sustain->x() + 8, sustain->y() + 8);
    // A level of 64 leaves the decay some way to fall, so that Decay lasts long enough to be
    // observed.
    panel.nudgeAtPointer(64 - sustain->value());
}

// B is held down in every pass, yet the note may start only once. If each pass started it afresh,
// the envelope would keep going back to Attack and not reach Sustain.
TEST_F(NotePlayerTest, AHeldNoteRunsThroughAttackAndDecayToSustain) {
    slowEnvelopes(panel);
    platform.hold(ConsoleButton::B);
    std::vector<int> stages;
    for (int i = 0; i < 3000 && stage(0) != engine::Sustain; ++i) {
        playPasses(1);
        // A stage is noted only when it differs from the one before, so many passes in Attack make
        // one entry, and a restart would show as a second Attack.
        if (stages.empty() || stages.back() != stage(0)) stages.push_back(stage(0));
    }
    EXPECT_EQ(stages, (std::vector<int>{engine::Attack, engine::Decay, engine::Sustain})) << "a restart sends the envelope back to Attack";
    const Sample sustain = synth().envelope(0)->sustainLevel();
    playPasses(200);
    EXPECT_EQ(stage(0), engine::Sustain);
    EXPECT_EQ(synth().envelope(0)->output(), sustain);
}

// Only the voice whose note changed may start again. The envelopes are brought to Sustain first,
// so that a restart can be told from the first attack.
TEST_F(NotePlayerTest, AnEditRestartsTheHeldNote) {
    slowEnvelopes(panel);
    platform.hold(ConsoleButton::B);
    playPasses(2000);
    ASSERT_EQ(stage(0), engine::Sustain);
    ASSERT_EQ(stage(1), engine::Sustain);
    click(ConsoleButton::Y);  // voice 0 only
    platform.hold(ConsoleButton::Up);
    restartTimers();
    playPasses(27);  // one edit at the 25th ms; the next pass plays it
    // Up is cleared before the long run below; left held, it would edit again at each repeat tick
    // and keep restarting the note.
    platform.buttons[buttonNumber(ConsoleButton::Up)] = 0;
    EXPECT_EQ(settings.voiceOctave[0], 3);
    // The octave went from 2 to 3 with note 0, so the note number is 3 x 12 = 36.
    EXPECT_EQ(synth().oscillator(0)->note(), 36);
    EXPECT_EQ(stage(0), engine::Attack) << "the changed voice starts again";
    EXPECT_EQ(stage(1), engine::Sustain) << "the other keeps sounding";
    playPasses(2000);
    EXPECT_EQ(stage(0), engine::Sustain);
}

TEST_F(NotePlayerTest, AnArpeggiatorStepRestartsTheNote) {
    slowEnvelopes(panel);
    settings.arpMode = 1;
    settings.arpStepMs = 998;

    // Held with B: the step releases, the next pass starts again.
    platform.hold(ConsoleButton::B);
    restartTimers();
    // These passes see 0 to 997 ms, so none of them steps; the pass after the loop sees 998. The
    // long step time also lets the envelope settle in Sustain first.
    for (int i = 0; i < 998; ++i) {
        playPasses(1);
        ASSERT_EQ(player.arpOffset(0), 0);
    }
    EXPECT_EQ(stage(0), engine::Sustain);
    // Run without audio, so that the Release left by the step can be seen before the following
    // pass starts the note again one octave up.
    passes(1);
    EXPECT_EQ(player.arpOffset(0), 1);
    EXPECT_EQ(stage(0), engine::Release);
    playPasses(1);
    EXPECT_EQ(stage(0), engine::Attack);
    EXPECT_EQ(synth().oscillator(0)->note(), 36);

    // With hold on the pitch changes without a release, and starts again.
    platform.letGo(ConsoleButton::B);
    passes(1);
    // Switching hold on clears the offsets, so the next step brings the offset to 1 again and the
    // note to 36, as in the first half.
    click(ConsoleButton::VolumeDown);
    restartTimers();
    for (int i = 0; i < 998; ++i) playPasses(1);
    EXPECT_EQ(stage(0), engine::Sustain);
    passes(1);
    EXPECT_EQ(player.arpOffset(0), 1);
    EXPECT_EQ(stage(0), engine::Sustain) << "no release with hold on";
    playPasses(1);
    EXPECT_EQ(stage(0), engine::Attack);
    EXPECT_EQ(synth().oscillator(0)->note(), 36);
}

TEST_F(NotePlayerTest, ProgramValuesOutsideTheirRangesKeepNotesAndTheLcdInBounds) {
    // The save creates the file that is patched below; opening it for both reading and writing
    // needs it to exist and keeps the rest of its bytes.
    ASSERT_EQ(panel.saveCurrentProgram(), 0);
    // The note-player values at the end of the file: mode, step time,
    // range, both octaves, both notes.
    const std::int32_t wild[7] = {12, 123456, 99, 1000, -40, -50, 77};
    {
        std::fstream f(dir.file("PRG00.QRB"), std::ios::in | std::ios::out | std::ios::binary);
        // The seven values take bytes 180 to 207, four each with the lowest byte first: 12 is
        // written as 12, 0, 0, 0.
        f.seekp(180);
        for (std::int32_t v : wild)
            for (int b = 0; b < 4; ++b) f.put(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * b)) & 0xff));
    }
    // The stream has been closed at the end of its block, so the changed bytes are in the file
    // before the panel loads it. Loading brings each value to the nearest end of its range: mode
    // 12 becomes 7, range 99 becomes 5, octave 1000 becomes 7 and note -50 becomes 0.
    panel.selectProgram(0);
    const NotePlayerSettings loaded = settings;
    EXPECT_EQ(loaded.arpMode, 7);
    EXPECT_EQ(loaded.arpRange, 5);
    EXPECT_EQ(loaded.voiceOctave[0], 7);
    EXPECT_EQ(loaded.voiceNote[0], 0);
    // Mode 7 draws notes and offsets at every step.
    std::uint32_t seed = 12345;
    // Mode 7 takes four numbers a step, so even a step in each of the 300 passes would use 1200 of
    // these. Shifting the seed right by one keeps them from being negative.
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245u + 12345u;
        platform.randoms.push_back(static_cast<int>(seed >> 1));
    }
    platform.hold(ConsoleButton::B);
    // VolumeUp keeps changing the step time while the notes play, so its values and their display
    // on the LCD are tested along with the notes.
    platform.hold(ConsoleButton::VolumeUp);
    for (int i = 0; i < 300; ++i) {
        playPasses(1);
        for (unsigned v = 0; v < 2; ++v) {
            EXPECT_GE(synth().oscillator(v)->note(), 0);
            // 95 is the highest note, octave 7 and note 11: 7 x 12 + 11.
            EXPECT_LE(synth().oscillator(v)->note(), 95);
        }
        const auto* display = static_cast<const GUIWidgetLCD*>(panel.widgetById(kLcd));
        EXPECT_NE(display->cell(0), '-') << "a number the LCD cannot show: " << display->value();
    }
    EXPECT_LE(settings.arpStepMs, 999);
}

}  // namespace
