/*
 * Checks what the LCD widget writes into its four character cells and when it asks its panel for a
 * redraw. Most tests drive one widget, created by the fixture on a recording panel, through its
 * digit count, visibility, value and free text, then read the cells back as one string. These
 * settings stay in the widget from one call to the next, so the table loops set again what their
 * rows depend on. The redraw test reads the panel's dirty flag instead, which a draw has to clear
 * before each step.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "GuiTestSupport.h"
#include "gui/GUIWidgetLCD.h"

using gui::GUI;
using gui::GUIWidgetLCD;
using gui::KindLcd;
using testsupport::panelPixels;
using testsupport::Pixels;
using testsupport::RecordingGUI;

namespace {

// Reads up to kMaxDigits and not up to the current digit count, so the result also shows what lies
// in cells the display does not draw.
std::string cells(const GUIWidgetLCD& lcd) {
    std::string s;
    for (int i = 0; i < GUIWidgetLCD::kMaxDigits; ++i) s += lcd.cell(i);
    return s;
}

class Lcd : public ::testing::Test {
protected:
    void SetUp() override {
        gui.createWidget(223, 187, KindLcd, 43, 0);
        // The cast is valid because the widget at index 0 was just created as KindLcd.
        lcd = static_cast<GUIWidgetLCD*>(gui.widget(0));
    }
    RecordingGUI gui;
    GUIWidgetLCD* lcd = nullptr;
};

TEST_F(Lcd, StartsHiddenWithFourBlankCells) {
    EXPECT_EQ(lcd->kind(), KindLcd);
    EXPECT_EQ(lcd->digitCount(), 4);
    EXPECT_EQ(lcd->width(), 96);
    EXPECT_EQ(lcd->height(), 32);
    EXPECT_EQ(lcd->isNumberVisible(), 0);
    EXPECT_EQ(cells(*lcd), "    ");
}

// The last digit goes into the third cell even with a digit count of 4: 42 gives blank, 4, 2,
// blank. A minus sign takes a cell of its own, so -99 and 999 are the outermost numbers that fit,
// while 1000 and -100 need four characters and give three dashes.
TEST_F(Lcd, TheNumberEndsInTheThirdCellAndTheFourthStaysBlank) {
    struct Case {
        int digits, visible, value;
        const char* expected;  // all four cells
    } cases[] = {
        {3, 1, 7, "  7 "},
        {3, 1, -64, "-64 "},
        {3, 0, 7, "    "},
        {3, 1, 0, "  0 "},
        {3, 1, 999, "999 "},
        {3, 1, -99, "-99 "},
        {3, 1, -5, " -5 "},
        {4, 1, 42, " 42 "},
        {4, 1, 127, "127 "},
        // too long for three cells (only a damaged program brings them): dashes
        {3, 1, 1000, "--- "},
        {3, 1, -100, "--- "},
        {4, 1, std::numeric_limits<int>::max(), "--- "},
        {3, 1, std::numeric_limits<int>::min(), "--- "},
    };
    for (const Case& c : cases) {
        lcd->setDigits(c.digits);
        lcd->setNumberVisible(c.visible);
        lcd->setValue(c.value);
        EXPECT_EQ(cells(*lcd), c.expected) << c.value << " in " << c.digits << " cells";
        // The stored number stays whole when the cells show dashes or nothing.
        EXPECT_EQ(lcd->value(), c.value);
    }
}

TEST_F(Lcd, ANewTextReplacesTheOldOne) {
    lcd->setDigits(3);
    lcd->setNumberVisible(1);
    lcd->setValue(-64);
    // The old text -64 fills three cells and the new one only the third, so a minus or a 6 left
    // over would show here.
    lcd->setValue(5);
    EXPECT_EQ(cells(*lcd), "  5 ");
    // Hiding blanks the cells but keeps the 5, which comes back below without another setValue.
    lcd->setNumberVisible(0);
    EXPECT_EQ(cells(*lcd), "    ");
    lcd->setNumberVisible(1);
    EXPECT_EQ(cells(*lcd), "  5 ");
}

// A text ends in the third cell as a number does: E gives two blanks and E. Error is cut to its
// first three characters, and the question mark in r?7 comes out as a blank.
TEST_F(Lcd, ATextStandsInForTheNumberUntilTheNextChange) {
    lcd->setDigits(3);
    lcd->setNumberVisible(1);
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Err", "Err "}, {"E", "  E "}, {"", "    "}, {"Error", "Err "}, {"r?7", "r 7 "},
    };
    for (const Case& c : cases) {
        // Setting the value ends the text of the previous row, so each row starts from the number.
        lcd->setValue(42);
        lcd->showText(c.text);
        EXPECT_EQ(cells(*lcd), c.expected) << c.text;
        EXPECT_TRUE(lcd->isShowingText()) << c.text;
        EXPECT_EQ(lcd->value(), 42) << c.text;
    }

    // Each change of what the display shows ends the text.
    struct Change {
        const char* name;
        void (*act)(GUIWidgetLCD&);
        const char* expected;
    } changes[] = {
        {"setValue", [](GUIWidgetLCD& l) { l.setValue(7); }, "  7 "},
        {"setValue of the same value", [](GUIWidgetLCD& l) { l.setValue(42); }, " 42 "},
        {"setDigits", [](GUIWidgetLCD& l) { l.setDigits(4); }, " 42 "},
        {"setNumberVisible(0)", [](GUIWidgetLCD& l) { l.setNumberVisible(0); }, "    "},
    };
    // The setDigits and setNumberVisible rows leave their setting behind, so each row starts again
    // from three visible cells showing 42 and then Err. Setting 42 again must end the text too, so
    // setValue cannot return early on an equal value.
    for (const Change& c : changes) {
        lcd->setDigits(3);
        lcd->setNumberVisible(1);
        lcd->setValue(42);
        lcd->showText("Err");
        c.act(*lcd);
        EXPECT_EQ(cells(*lcd), c.expected) << c.name;
        EXPECT_FALSE(lcd->isShowingText()) << c.name;
    }

    // A hidden number does not hide the text.
    lcd->setNumberVisible(0);
    lcd->showText("Err");
    EXPECT_EQ(cells(*lcd), "Err ");
    // The number is hidden already, yet the call still counts as a change and ends the text.
    lcd->setNumberVisible(0);
    EXPECT_EQ(cells(*lcd), "    ");
}

// A cell is 24 pixels wide, so a width of 72 shows that the count of 3 survived the refused one.
// Zero is accepted and gives a display without width.
TEST_F(Lcd, DigitCountsOutsideZeroToFourAreRefused) {
    lcd->setDigits(3);
    for (int n : {-1, 5, 100}) {
        lcd->setDigits(n);
        EXPECT_EQ(lcd->digitCount(), 3) << n;
        EXPECT_EQ(lcd->width(), 72) << n;
    }
    lcd->setDigits(0);
    EXPECT_EQ(lcd->digitCount(), 0);
    EXPECT_EQ(lcd->width(), 0);
}

TEST_F(Lcd, EveryChangeOfTheTextAsksForARedraw) {
    GUI fresh(320, 240);
    Pixels scratch = panelPixels(0);
    // A draw clears the dirty flag, so what is seen after createWidget comes from the creation
    // alone.
    fresh.draw(scratch.data());
    fresh.createWidget(0, 0, KindLcd, 0, 0);
    EXPECT_NE(fresh.isDirty(), 0) << "creation";

    struct Step {
        const char* name;
        void (*act)(GUIWidgetLCD&);
    } steps[] = {
        {"setValue", [](GUIWidgetLCD& l) { l.setValue(12); }},
        {"setValue unchanged", [](GUIWidgetLCD& l) { l.setValue(12); }},
        {"setDigits", [](GUIWidgetLCD& l) { l.setDigits(3); }},
        {"setNumberVisible", [](GUIWidgetLCD& l) { l.setNumberVisible(1); }},
        {"showText", [](GUIWidgetLCD& l) { l.showText("Err"); }},
    };
    // The rows run in order on one widget: the second setValue(12) is unchanged only because the
    // first has stored 12.
    for (const Step& s : steps) {
        gui.clean();
        s.act(*lcd);
        EXPECT_NE(gui.isDirty(), 0) << s.name;
    }
    gui.clean();
    lcd->setDigits(-1);
    EXPECT_EQ(gui.isDirty(), 0) << "a refused count changes nothing";
}

}  // namespace
