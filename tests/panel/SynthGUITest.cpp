/*
 * Checks the panel as a whole: which controls it creates, how it starts without program files,
 * what it puts into the palette and the pixel buffer, and how it uses what the shell passes in.
 * The tests use no fixture; each builds its own panel on an empty temporary directory. Drawing is
 * checked against the artwork tables, with marker values that reveal entries or pixels written
 * wrongly or not at all. The lock test installs hook functions that record their calls in globals,
 * so it resets those before it starts.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "gui/GUIWidgetLCD.h"
#include "gui/art/Artwork.h"
#include "panel/SynthGUI.h"

using fixed::kMinusOne;
using fixed::kOne;
using fixed::kZero;
using gui::art::backgroundPalette;
using gui::art::lcdFont;
using gui::art::lcdPalette;
using gui::art::panelBackground;
using gui::art::widgetPalette;
using gui::GUIWidget;
using gui::GUIWidgetLCD;
using gui::PaletteEntry;
using panel::SynthGUI;
using programs::NotePlayerSettings;
using testsupport::pressButton;
using testsupport::storedState;
using testsupport::TempDir;
using testsupport::turnKnob;
using testsupport::valueOf;

namespace {

TEST(SynthPanel, CreatesTheFortyFiveControls) {
    TempDir dir;
    SynthGUI panel(320, 240, nullptr, dir.path().c_str());
    // The ids run from 0 to 46 with 18 and 28 left out: 47 - 2 = 45.
    ASSERT_EQ(panel.widgetCount(), 45);
    EXPECT_EQ(panel.widgetById(18), nullptr);
    EXPECT_EQ(panel.widgetById(28), nullptr);

    for (int i = 0; i < 45; ++i) {
        const GUIWidget* w = panel.widget(i);
        // controlKind() answers from the id alone, without a panel, so it has to agree with the
        // widgets actually created. The gaps and ids past the end give -1.
        EXPECT_EQ(SynthGUI::controlKind(w->id()), w->kind()) << "control " << i << ", id " << w->id();
    }
    EXPECT_EQ(SynthGUI::controlKind(18), -1);
    EXPECT_EQ(SynthGUI::controlKind(47), -1);

    // The checked cast proves that control 43 really is an LCD; elsewhere the tests use
    // static_cast on it and rely on that.
    auto* lcd = dynamic_cast<GUIWidgetLCD*>(panel.widgetById(43));
    ASSERT_NE(lcd, nullptr);
    EXPECT_EQ(lcd->digitCount(), 3);
    EXPECT_EQ(lcd->width(), 72);

    // Volume, mix and the three delay knobs show engine values 0 .. 1; the
    // modulation amounts and the mix run -64 .. 63.
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 19, 29, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42}) {
        const bool unitRange = id == 37 || id == 39 || id >= 40;
        const bool bipolar = id == 19 || id == 29 || id == 35 || id == 36 || id == 38 || id == 39;
        const GUIWidget* knob = panel.widgetById(id);
        EXPECT_EQ(knob->minimum(), unitRange ? kZero : kMinusOne) << "knob " << id;
        EXPECT_EQ(knob->maximum(), kOne) << "knob " << id;
        EXPECT_EQ(knob->isBipolar() != 0, bipolar) << "knob " << id;
    }
}

TEST(SynthPanel, WithoutProgramFilesStartsAtTheSynthDefaults) {
    TempDir dir;
    SynthGUI panel(320, 240, nullptr, dir.path().c_str());
    EXPECT_EQ(panel.program(), 0);
    EXPECT_EQ(panel.programCount(), 16);
    // A new panel has not been drawn yet, so it starts dirty; draw() clears this.
    EXPECT_TRUE(panel.isDirty());

    struct Expected {
        int id;
        int value;
    };
    // LFO rates 0.5 read back 95 and delay time and feedback 63, not their
    // creation values 96 and 64: the refresh sets every knob from the synth.
    const Expected knobs[] = {{0, 0},   {1, 0},   {2, 127}, {3, 0},   {4, 0},   {5, 0},   {6, 127}, {7, 0},
                              {8, 95},  {9, 95},  {19, 0},  {29, 0},  {33, 127}, {34, 0}, {35, 0},  {36, 0},
                              {37, 127}, {38, 0}, {39, 0},  {40, 63}, {41, 63}, {42, 0}};
    // The odd values come from truncation on reading back: an LFO rate of 0.5 in the range -1 .. 1
    // is (0.5 + 1) * 127 / 2 = 95.25, so 95, and a feedback of 0.5 in 0 .. 1 is 63.5, so 63.
    for (const Expected& k : knobs) EXPECT_EQ(valueOf(panel, k.id), k.value) << "knob " << k.id;
    for (int id : {11, 16, 21, 26, 31}) EXPECT_EQ(valueOf(panel, id), 1) << "LED " << id;
    for (int id : {12, 13, 15, 17, 22, 23, 25, 27, 32}) EXPECT_EQ(valueOf(panel, id), 0) << "LED " << id;
    for (int id : {10, 14, 20, 24, 30, 44, 45, 46}) EXPECT_EQ(valueOf(panel, id), 0) << "button " << id;

    const auto* lcd = static_cast<const GUIWidgetLCD*>(panel.widgetById(43));
    EXPECT_TRUE(lcd->isNumberVisible());
    EXPECT_EQ(lcd->value(), 0);
    EXPECT_EQ(std::string({lcd->cell(0), lcd->cell(1), lcd->cell(2)}), "  0");

    engine::Synth fresh(64, 44100);
    // The panel must leave its synth just as the engine builds it with a control period of 64 and
    // a delay capacity of 44100, the two values checked next.
    EXPECT_EQ(storedState(*panel.synth()), storedState(fresh));
    EXPECT_EQ(panel.synth()->delay()->capacity(), 44100);
    EXPECT_EQ(panel.synth()->controlPeriod(), 64);
}

TEST(SynthPanel, FillPaletteWritesOnlyTheColoursOfTheArtwork) {
    TempDir dir;
    SynthGUI panel(320, 240, nullptr, dir.path().c_str());
    PaletteEntry entries[256];
    // 0xA5 marks each byte, so an entry the panel does not fill can be recognised afterwards.
    std::memset(entries, 0xA5, sizeof entries);
    panel.fillPalette(entries);

    // The artwork tables hold three bytes a colour in the order r, g, b, so colour i starts at 3 *
    // i and belongs in entry first + i.
    const auto expectColours = [&](const std::uint8_t* colours, int first, int count) {
        for (int i = 0; i < count; ++i) {
            const PaletteEntry& e = entries[first + i];
            EXPECT_EQ(e.r, colours[3 * i]) << "entry " << first + i;
            EXPECT_EQ(e.g, colours[3 * i + 1]) << "entry " << first + i;
            EXPECT_EQ(e.b, colours[3 * i + 2]) << "entry " << first + i;
        }
    };
    expectColours(backgroundPalette, 0, 128);
    expectColours(lcdPalette, 128, 4);
    expectColours(widgetPalette, 238, 18);
    // The gap between the LCD colours, which end at 131, and the widget colours, which begin at
    // 238, belongs to the caller and must keep its marker.
    for (int i = 132; i < 238; ++i) {
        EXPECT_EQ(entries[i].r, 0xA5) << "entry " << i;
        EXPECT_EQ(entries[i].g, 0xA5) << "entry " << i;
        EXPECT_EQ(entries[i].b, 0xA5) << "entry " << i;
    }
    // The fourth byte of an entry stays untouched even where the colour is written.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(entries[i].unused, 0xA5) << "entry " << i;
}

TEST(SynthPanel, DrawsBackgroundWidgetsAndTheProgramNumber) {
    TempDir dir;
    SynthGUI panel(320, 240, nullptr, dir.path().c_str());
    // The start value 200 lies in the unfilled palette range 132 .. 237, so a pixel that draw()
    // leaves out fails the last check of this test.
    std::vector<std::uint8_t> pixels(320 * 240, 200);
    panel.draw(pixels.data());
    EXPECT_FALSE(panel.isDirty());
    // A corner of the background, untouched by any widget.
    EXPECT_EQ(pixels[0], panelBackground[0]);
    // The LCD's third cell holds glyph 0, its first a blank.
    const auto glyphPixel = [](int glyph, int x, int y) {
        // A glyph is 24 by 32 pixels stored row by row, 768 bytes in all. Adding 128 moves its
        // colour numbers to the LCD's palette entries, 128 .. 131.
        return static_cast<std::uint8_t>(lcdFont[768 * glyph + 24 * y + x] + 128);
    };
    // The results are gathered in two flags, so a wrong glyph gives one failure instead of up to
    // 768.
    bool zero = true, blank = true;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 24; ++x) {
            // The LCD's top left corner is at (223, 187). The third cell starts two cells further
            // right, 2 * 24 = 48 pixels; glyph 11 is the blank.
            zero = zero && pixels[(187 + y) * 320 + 223 + 48 + x] == glyphPixel(0, x, y);
            blank = blank && pixels[(187 + y) * 320 + 223 + x] == glyphPixel(11, x, y);
        }
    EXPECT_TRUE(zero);
    EXPECT_TRUE(blank);
    // Only palette entries the panel fills are used.
    for (std::uint8_t p : pixels) ASSERT_TRUE(p < 132 || p >= 238) << int(p);
}

// The lock hook: counts, and notices a call while the lock is held.
int lockCalls = 0;
int unlockCalls = 0;
bool held = false;
// Set by a lock taken while held and also by an unlock without a lock. It stays set until a test
// clears it, so a brief mistake within a gesture is still seen at the end.
bool nested = false;
// The hook is a plain function without a context argument, so its records are globals. It never
// blocks: held has to be tested before it is set, which turns a nested call into a failed check
// instead of a hang.
void testLock() {
    ++lockCalls;
    nested = nested || held;
    held = true;
}
void testUnlock() {
    ++unlockCalls;
    if (!held) nested = true;
    held = false;
}

TEST(SynthPanel, EveryCallIntoTheSynthHoldsTheShellsLock) {
    TempDir dir;
    SynthGUI panel(320, 240, nullptr, dir.path().c_str());
    panel.setSynthLock(testLock, testUnlock);
    // The globals outlive a test, so they are reset here. The hook is installed after
    // construction, so the work done while the panel is built is not counted.
    lockCalls = unlockCalls = 0;
    held = nested = false;

    // Runs one gesture and requires at least one lock during it, as many unlocks as locks, and the
    // lock free at the end. The exact number of locks is left open, since a gesture may call into
    // the synth several times.
    const auto locksDuring = [&](const char* what, auto&& action) {
        const int before = lockCalls;
        action();
        EXPECT_GT(lockCalls, before) << what;
        EXPECT_EQ(lockCalls, unlockCalls) << what;
        EXPECT_FALSE(held) << what;
        EXPECT_FALSE(nested) << what;
    };
    locksDuring("knob", [&] { turnKnob(panel, 33, 40); });
    locksDuring("delay knob", [&] { turnKnob(panel, 40, 10); });
    locksDuring("waveform", [&] { pressButton(panel, 10); });
    locksDuring("transpose", [&] { pressButton(panel, 24); });
    locksDuring("second filter", [&] { pressButton(panel, 30); });
    locksDuring("save", [&] { pressButton(panel, 46); });
    locksDuring("next program", [&] { pressButton(panel, 45); });
    locksDuring("refresh", [&] { panel.refreshFromSynth(); });

    // Taking the hook away (or giving half of it) leaves the calls unlocked.
    panel.setSynthLock(testLock, nullptr);
    const int before = lockCalls;
    turnKnob(panel, 33, 50);
    EXPECT_EQ(lockCalls, before);
    // The turn still has to reach the synth without a lock, so an unchanged lock count does not
    // just mean that nothing happened.
    EXPECT_EQ(panel.synth()->param(engine::Cutoff), panel.normalizedValue(panel.widgetById(33)));
}

TEST(SynthPanel, KeepsItsOwnNotePlayerValuesWhenTheShellGivesNone) {
    TempDir dir;
    SynthGUI own(320, 240, nullptr, dir.path().c_str());
    ASSERT_NE(own.notePlayer(), nullptr);
    EXPECT_EQ(*own.notePlayer(), NotePlayerSettings{});

    NotePlayerSettings shell;
    SynthGUI given(320, 240, &shell, dir.path().c_str());
    // The same address, not equal values: the panel works on the shell's object, so changes on
    // either side are seen by the other. That object therefore has to outlive the panel.
    EXPECT_EQ(given.notePlayer(), &shell);
    EXPECT_EQ(given.programDirectory(), dir.path());
}

}  // namespace
