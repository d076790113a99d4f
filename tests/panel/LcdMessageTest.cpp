// "Err" on the LCD: a save that fails and a slot whose file is refused show
// it for two seconds of the shell's clock, then the display shows again
// what it covered; a slot without a file is normal and shows no message.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "gui/GUIWidgetLCD.h"
#include "panel/SynthGUI.h"
#include "programs/SynthProgram.h"

using gui::GUIWidgetLCD;
using panel::SynthGUI;
using programs::NotePlayerSettings;
using programs::saveProgram;
using testsupport::pressButton;
using testsupport::TempDir;
using testsupport::turnKnob;

namespace {

std::string cells(const SynthGUI& panel) {
    const auto* lcd = static_cast<const GUIWidgetLCD*>(panel.widgetById(SynthGUI::kLcdId));
    std::string s;
    for (int i = 0; i < lcd->digitCount(); ++i) s += lcd->cell(i);
    return s;
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class LcdMessage : public testing::Test {
protected:
    LcdMessage() {
        // Slot 3 is damaged, slot 4 cannot be read (a directory stands in
        // its place), slot 5 holds a program, the others have no file.
        writeFile(dir.file("PRG03.QRB"), "too short");
        std::filesystem::create_directory(dir.file("PRG04.QRB"));
        engine::Synth saved(64, 44100);
        saveProgram(saved, dir.file("PRG05.QRB").c_str(), NotePlayerSettings{});
    }

    TempDir dir;
    NotePlayerSettings player;
    SynthGUI panel{320, 240, &player, dir.path().c_str()};
};

TEST_F(LcdMessage, ARefusedSlotShowsErrAndAMissingOneDoesNot) {
    struct Case {
        const char* name;
        int slot;
        const char* shown;
    } cases[] = {
        {"damaged", 3, "Err"},
        {"unreadable", 4, "Err"},
        {"a program", 5, "  5"},
        {"no file", 6, "  6"},
        {"no file after a refused one", 9, "  9"},
    };
    for (const Case& c : cases) {
        panel.selectProgram(c.slot);
        EXPECT_EQ(cells(panel), c.shown) << c.name;
        EXPECT_EQ(panel.lcdShowsMessage(), c.shown[0] == 'E') << c.name;
        EXPECT_EQ(panel.widgetById(SynthGUI::kLcdId)->value(), c.slot) << c.name << ": the number under the message";
    }

    // The next and previous buttons reach the same slots.
    panel.selectProgram(2);
    pressButton(panel, 45);
    EXPECT_EQ(cells(panel), "Err");
    pressButton(panel, 45);
    EXPECT_EQ(cells(panel), "Err");
    pressButton(panel, 45);
    EXPECT_EQ(cells(panel), "  5");
    pressButton(panel, 44);
    EXPECT_EQ(cells(panel), "Err");
}

TEST_F(LcdMessage, AFailedSaveShowsErrAndASuccessfulOneDoesNot) {
    panel.selectProgram(5);
    pressButton(panel, 46);
    EXPECT_EQ(cells(panel), "  5");
    EXPECT_FALSE(panel.lcdShowsMessage());

    // Over a directory the slot file cannot be written.
    panel.selectProgram(4);
    turnKnob(panel, 33, 90);
    ASSERT_EQ(cells(panel), " 90");
    pressButton(panel, 46);
    EXPECT_EQ(cells(panel), "Err");
    // Called directly (the renderer's save), over whatever the LCD showed.
    turnKnob(panel, 33, 80);
    EXPECT_EQ(panel.saveCurrentProgram(), 1);
    EXPECT_EQ(cells(panel), "Err");
    EXPECT_EQ(panel.widgetById(SynthGUI::kLcdId)->value(), 80);

    SynthGUI nowhere(320, 240, nullptr, dir.file("missing").c_str());
    EXPECT_EQ(cells(nowhere), "  0") << "slot 0 has no file there: no message";
    EXPECT_EQ(nowhere.saveCurrentProgram(), 1);
    EXPECT_EQ(cells(nowhere), "Err");
}

TEST_F(LcdMessage, ADamagedSlotZeroShowsErrFromTheStart) {
    writeFile(dir.file("PRG00.QRB"), "");
    SynthGUI fresh(320, 240, nullptr, dir.path().c_str());
    EXPECT_EQ(cells(fresh), "Err");
    EXPECT_TRUE(fresh.isDirty());
}

TEST_F(LcdMessage, TwoSecondsOfTicksAfterTheFirstThatSawItBringBackWhatItCovered) {
    // From a clock about to wrap too: the times are unsigned differences.
    for (const std::uint32_t start : {5000u, 0xFFFFF000u}) {
        SCOPED_TRACE(start);
        panel.selectProgram(5);
        turnKnob(panel, 33, 90);
        panel.tick(start - 500);  // no message yet: this tick starts nothing
        EXPECT_EQ(panel.saveCurrentProgram(), 0);
        EXPECT_EQ(cells(panel), " 90");
        panel.selectProgram(4);  // shows "Err" and makes saving fail
        turnKnob(panel, 34, 17);
        ASSERT_EQ(panel.saveCurrentProgram(), 1);
        panel.tick(start);
        panel.tick(start + SynthGUI::kLcdMessageMs - 1);
        EXPECT_EQ(cells(panel), "Err");

        std::vector<std::uint8_t> pixels(320 * 240);
        panel.draw(pixels.data());
        panel.tick(start + SynthGUI::kLcdMessageMs);
        EXPECT_EQ(cells(panel), " 17");
        EXPECT_FALSE(panel.lcdShowsMessage());
        EXPECT_TRUE(panel.isDirty()) << "the number comes back on the screen too";
        panel.tick(start + 3 * SynthGUI::kLcdMessageMs);
        EXPECT_EQ(cells(panel), " 17");
    }
}

TEST_F(LcdMessage, ANewMessageStartsItsTimeAgainAndAnyLcdChangeEndsIt) {
    panel.selectProgram(4);
    panel.tick(1000);
    panel.tick(2500);
    ASSERT_EQ(panel.saveCurrentProgram(), 1);  // a second "Err", 1.5 s into the first
    panel.tick(2600);
    panel.tick(3000);
    EXPECT_EQ(cells(panel), "Err") << "the first message's time ended the second";
    panel.tick(4599);
    EXPECT_EQ(cells(panel), "Err");
    panel.tick(4600);
    EXPECT_EQ(cells(panel), "  4");

    // A change of the LCD replaces the message at once, and the time of the
    // message is forgotten: a later message gets its own two seconds.
    panel.selectProgram(3);
    panel.tick(10000);
    turnKnob(panel, 33, 44);
    EXPECT_EQ(cells(panel), " 44");
    panel.tick(11000);
    pressButton(panel, 44);  // slot 2: no file
    pressButton(panel, 45);  // slot 3 again
    panel.tick(11500);
    panel.tick(12500);
    EXPECT_EQ(cells(panel), "Err");
    panel.tick(13500);
    EXPECT_EQ(cells(panel), "  3");
}

TEST_F(LcdMessage, AShownNumberEndsTheMessageAndTheNextMessageGetsItsOwnTwoSeconds) {
    struct Case {
        int value;
        const char* shown;
    } cases[] = {{7, "  7"}, {-1, " -1"}, {998, "998"}, {1000, "---"}};
    for (const Case& c : cases) {
        panel.selectProgram(3);
        ASSERT_TRUE(panel.lcdShowsMessage());
        panel.showNumber(c.value);
        EXPECT_EQ(cells(panel), c.shown) << c.value;
        EXPECT_FALSE(panel.lcdShowsMessage()) << c.value;
        EXPECT_EQ(panel.widgetById(SynthGUI::kLcdId)->value(), c.value);
    }

    panel.selectProgram(4);  // "Err", and saving fails
    panel.tick(1000);        // its time starts here ...
    panel.showNumber(7);     // ... and is forgotten once the number replaces it
    panel.tick(1500);
    ASSERT_EQ(panel.saveCurrentProgram(), 1);
    panel.tick(2900);
    panel.tick(3000);
    EXPECT_EQ(cells(panel), "Err") << "the earlier message's time ended this one";
    panel.tick(4900);
    EXPECT_EQ(cells(panel), "  7");
}

TEST_F(LcdMessage, WithoutTicksTheMessageStaysUntilTheNextChange) {
    panel.selectProgram(3);
    for (int i = 0; i < 3; ++i) panel.refreshFromSynth();
    EXPECT_EQ(cells(panel), "Err");
    turnKnob(panel, 37, 100);
    EXPECT_EQ(cells(panel), "100");
}

}  // namespace
