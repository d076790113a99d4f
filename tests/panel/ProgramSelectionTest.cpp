/*
 * Checks how program slots are saved, selected and restored through the panel and its directory of
 * files. Saving writes the synth and the note-player values to the current slot's file, and
 * selecting a slot loads them back. A slot without a file resets the synth but leaves the
 * note-player values alone. Tests compare storedState() before and after, usually changing the
 * sound in between so that a load that did nothing would show. Knobs are compared to within one
 * step, because a load sets them from the synth's values.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "engine/StateBytes.h"
#include "gui/GUIWidgetLCD.h"
#include "panel/SynthGUI.h"
#include "programs/SynthProgram.h"

using engine::getInt;
using engine::getU32;
using fixed::kFixedPoint;
using fixed::kMinusOne;
using fixed::Sample;
using gui::GUIWidget;
using gui::KindLed;
using gui::KindTurn;
using panel::SynthGUI;
using programs::NotePlayerSettings;
using programs::saveProgram;
using testsupport::pressButton;
using testsupport::storedState;
using testsupport::TempDir;
using testsupport::turnKnob;
using testsupport::valueOf;

namespace {

// Binary mode and stream-buffer iterators keep each byte, whitespace and line ends included. A
// file that cannot be opened gives an empty vector, so callers check the size before reading at an
// offset.
std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Programs : public testing::Test {
protected:
    // The panel is built with this path and with the address of player, so both are declared
    // before it and outlive it. Tests write to player directly, and the panel saves and loads that
    // same object.
    TempDir dir;
    NotePlayerSettings player;
    SynthGUI panel{320, 240, &player, dir.path().c_str()};
    engine::Synth& synth = *panel.synth();

    int lcdValue() const { return panel.widgetById(43)->value(); }

    // A sound far from the defaults, set with the panel's own controls.
    void shapeASound() {
        const int knobs[][2] = {{0, 30}, {3, 100}, {6, 20}, {8, 40}, {19, -30}, {33, 50}, {34, 90},
                                {36, -20}, {37, 90}, {39, 10}, {40, 100}, {41, 20}, {42, 70}};
        for (const auto& k : knobs) turnKnob(panel, k[0], k[1]);
        // The presses leave oscillator 1 on Triangle and transposed up, the second filter on, and
        // oscillator 2 transposed down, since 24 is pressed twice and steps none, up, down.
        for (int button : {10, 14, 24, 24, 30}) pressButton(panel, button);
    }
};

TEST_F(Programs, FileNamesCarryTheSlotNumber) {
    char name[SynthGUI::kFileNameSize];
    SynthGUI::programFileName(name, 7);
    EXPECT_STREQ(name, "PRG07.QRB");
    SynthGUI::programFileName(name, 15);
    EXPECT_STREQ(name, "PRG15.QRB");
    SynthGUI::programFileName(name, 0);
    EXPECT_STREQ(name, "PRG00.QRB");
}

TEST_F(Programs, SaveWritesTheCurrentSlotIntoTheProgramDirectory) {
    panel.selectProgram(5);
    pressButton(panel, 46);
    EXPECT_EQ(lcdValue(), 5);
    const std::vector<char> file = fileBytes(dir.file("PRG05.QRB"));
    // A fatal check, because the reads below at offsets 0 and 4 need those bytes to exist.
    ASSERT_EQ(file.size(), 208u);
    EXPECT_EQ(getInt(file.data()), 40);
    // The default volume 1.0: float bits, or the Q20 raw value.
    EXPECT_EQ(getU32(file.data() + 4), kFixedPoint ? 0x00100000u : 0x3F800000u);
    // Exactly one entry means that saving leaves no helper file and touches no other slot.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // A panel on a directory that does not exist can still be built; the failure appears as the
    // result 1 on saving, where success gives 0.
    SynthGUI nowhere(320, 240, nullptr, dir.file("missing").c_str());
    EXPECT_EQ(nowhere.saveCurrentProgram(), 1);
}

TEST_F(Programs, ReturningToASavedSlotRestoresTheSavedSynthExactly) {
    shapeASound();
    std::vector<Sample> buffer(512);
    synth.noteOn(50);
    synth.render(buffer.data(), 512);  // the running widths, amplitudes and cutoffs are saved too
    const std::vector<char> saved = storedState(synth);
    std::vector<int> knobsAtSaving;
    // Despite the name this holds the value of each widget, by widget index and not by id, to
    // match the loop at the end.
    for (int i = 0; i < panel.widgetCount(); ++i) knobsAtSaving.push_back(panel.widget(i)->value());
    pressButton(panel, 46);

    // These changes come after the save and must not survive the return to slot 0.
    turnKnob(panel, 33, 0);
    turnKnob(panel, 40, 3);
    pressButton(panel, 20);
    pressButton(panel, 45);  // slot 1 has no file: defaults
    EXPECT_EQ(panel.program(), 1);
    EXPECT_EQ(lcdValue(), 1);
    EXPECT_EQ(storedState(synth), storedState(engine::Synth(64, 44100)));

    pressButton(panel, 44);
    EXPECT_EQ(panel.program(), 0);
    EXPECT_EQ(lcdValue(), 0);
    EXPECT_EQ(storedState(synth), saved);
    // The knobs show the saved values, each within the one step a
    // conversion there and back can lose.
    for (int i = 0; i < panel.widgetCount(); ++i) {
        const GUIWidget* w = panel.widget(i);
        if (w->kind() == KindTurn) { EXPECT_NEAR(w->value(), knobsAtSaving[i], 1) << "knob " << w->id(); }
        if (w->kind() == KindLed) { EXPECT_EQ(w->value(), knobsAtSaving[i]) << "LED " << w->id(); }
    }
}

TEST_F(Programs, SlotWithoutAFileGivesDefaultsAndKeepsTheNotePlayerValues) {
    shapeASound();
    player.arpMode = 5;
    player.arpStepMs = 321;
    player.arpRange = 2;
    player.voiceOctave[0] = 3;
    player.voiceOctave[1] = 6;
    player.voiceNote[0] = 4;
    player.voiceNote[1] = 11;
    const NotePlayerSettings before = player;
    panel.selectProgram(9);
    // With no file to read, the panel must leave the shell's note-player values exactly as they
    // were, although the synth goes back to its defaults.
    EXPECT_EQ(player, before);
    EXPECT_EQ(storedState(synth), storedState(engine::Synth(64, 44100)));
    EXPECT_EQ(valueOf(panel, 33), 127);
    EXPECT_EQ(valueOf(panel, 11), 1);
}

TEST_F(Programs, SlotWithAFileBringsItsNotePlayerValues) {
    player.arpMode = 3;
    player.arpStepMs = 480;
    player.arpRange = 5;
    player.voiceOctave[0] = 1;
    player.voiceNote[1] = 9;
    const NotePlayerSettings saved = player;
    panel.selectProgram(2);
    panel.saveCurrentProgram();
    // Assigning in place keeps the address the panel was given. The reset must come before slot 3
    // is chosen: that slot has no file and leaves the values alone, so without it the saved ones
    // would still be there and the last check would prove nothing.
    player = NotePlayerSettings{};
    panel.selectProgram(3);
    EXPECT_EQ(player, NotePlayerSettings{});
    panel.selectProgram(2);
    EXPECT_EQ(player, saved);
}

TEST_F(Programs, ConstructionSelectsSlotZeroFromItsFile) {
    shapeASound();
    ASSERT_EQ(panel.saveCurrentProgram(), 0);
    const std::vector<char> saved = storedState(synth);
    NotePlayerSettings other;
    // The second panel has its own synth and note-player values; what it shares with the first is
    // the directory, so a matching state must have come from the file.
    SynthGUI second(320, 240, &other, dir.path().c_str());
    EXPECT_EQ(storedState(*second.synth()), saved);
    EXPECT_EQ(second.program(), 0);
    for (int id : {10, 14, 24, 30, 33, 36, 39, 40}) {
        SCOPED_TRACE(id);
        if (SynthGUI::controlKind(id) == KindTurn) { EXPECT_NEAR(valueOf(second, id), valueOf(panel, id), 1); }
    }
    EXPECT_EQ(valueOf(second, 12), 1);  // oscillator 1 stepped to Triangle
    EXPECT_EQ(valueOf(second, 32), 1);  // second filter on
}

TEST_F(Programs, EndSlotsAndOutOfRangeNumbersKeepTheSlotButStillRefresh) {
    // A file for slot 0 written after construction: if the previous button
    // at slot 0 loaded anything, it would load this.
    engine::Synth other(64, 44100);
    // If this file were loaded, Cutoff would be -1 and knob 33 would show 0, clearly apart from
    // the 9 expected below.
    other.setParam(engine::Cutoff, kMinusOne);
    ASSERT_EQ(saveProgram(other, dir.file("PRG00.QRB").c_str(), NotePlayerSettings{}), 0);

    turnKnob(panel, 33, 10);  // reads back one lower in both builds
    const Sample cutoff = synth.param(engine::Cutoff);
    pressButton(panel, 44);
    EXPECT_EQ(panel.program(), 0);
    EXPECT_EQ(lcdValue(), 0);
    EXPECT_EQ(synth.param(engine::Cutoff), cutoff);  // nothing loaded
    EXPECT_EQ(valueOf(panel, 33), 9);        // but refreshed

    // Fifteen presses lead from slot 0 to slot 15. None of these slots has a file, so the synth is
    // at its defaults afterwards.
    for (int n = 1; n <= 15; ++n) pressButton(panel, 45);
    EXPECT_EQ(panel.program(), 15);
    turnKnob(panel, 33, 10);
    pressButton(panel, 45);
    EXPECT_EQ(panel.program(), 15);
    EXPECT_EQ(lcdValue(), 15);
    // Loading the empty slot 15 again would bring the default Cutoff and show 127; 9 proves a
    // refresh without a load.
    EXPECT_EQ(valueOf(panel, 33), 9);

    panel.selectProgram(-1);
    EXPECT_EQ(panel.program(), 15);
    panel.selectProgram(16);
    EXPECT_EQ(panel.program(), 15);
    EXPECT_EQ(lcdValue(), 15);
}

TEST_F(Programs, DamagedFileGivesTheDefaults) {
    shapeASound();
    {
        // The inner block closes the stream, so the nine bytes are on disk before the slot is
        // selected.
        std::ofstream out(dir.file("PRG04.QRB"), std::ios::binary);
        out << "too short";
    }
    panel.selectProgram(4);
    // The slot changes even though its file is unusable; just the sound falls back to the
    // defaults.
    EXPECT_EQ(panel.program(), 4);
    EXPECT_EQ(storedState(synth), storedState(engine::Synth(64, 44100)));
}

}  // namespace
