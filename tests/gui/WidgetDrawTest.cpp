/*
 * Draws single widgets into a patterned panel buffer and compares the pixels with the sprite sheet
 * or the LCD font. The background uses entries 0 to 127 only, below the entries that sprites and
 * glyphs are mapped to, so a written pixel can be told from one left alone. Knob frames and glyphs
 * are recognised by searching for the image that matches, so the tests first assert that the
 * candidate images differ. Most tests also check that nothing changed outside the widget's
 * rectangle.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "gui/GUIWidgetLCD.h"

using gui::art::kButtonPressedOffset;
using gui::art::kButtonReleasedOffset;
using gui::art::kLcdGlyphs;
using gui::art::kLedOffOffset;
using gui::art::kLedOnOffset;
using gui::art::kPanelWidth;
using gui::art::lcdFont;
using gui::art::spriteSheet;
using gui::GUIWidget;
using gui::GUIWidgetLCD;
using gui::KindButton;
using gui::KindLcd;
using gui::KindLed;
using gui::KindTurn;
using testsupport::changesOutside;
using testsupport::patternedBackground;
using testsupport::Pixels;
using testsupport::RecordingGUI;
using testsupport::shownGlyph;
using testsupport::shownKnobFrame;
using testsupport::showsSprite;

namespace {

// Draws the panel's one widget over the patterned background.
Pixels drawnOverPattern(GUIWidget* widget) {
    Pixels target = patternedBackground();
    // Calls the widget's own draw, not the panel's, so only the widget's pixels are added to the
    // pattern.
    widget->draw(target.data());
    return target;
}

// Compares two w x h images that start at sheet offsets a and b. The sheet is 16 pixels wide, so
// one row down is 16 further on, and w must not exceed 16.
bool sheetImagesDiffer(int a, int b, int w, int h) {
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col)
            if (spriteSheet[a + 16 * row + col] != spriteSheet[b + 16 * row + col]) return true;
    return false;
}

TEST(WidgetDraw, KnobShowsFourValuesAFrameFromItsCentre) {
    // Telling frames apart by their pixels needs 32 different images.
    for (int f = 0; f < 32; ++f)
        for (int g = f + 1; g < 32; ++g) ASSERT_TRUE(sheetImagesDiffer(256 * f, 256 * g, 16, 16)) << f << " " << g;

    // A unipolar knob shows frame 1 for 7 to 10 and moves to frame 2 at 11; frame 31 is reached
    // only at 127. A bipolar knob shows the centre frame 15 from -4 to 2, frame 14 at -5 and frame
    // 16 at 3, so its centre frame covers more than four values.
    struct Case {
        int bipolar, value, frame;
    } cases[] = {
        {0, 0, 0},     {0, 6, 0},     {0, 7, 1},      {0, 10, 1},    {0, 11, 2},   {0, 62, 14},
        {0, 63, 15},   {0, 123, 30},  {0, 126, 30},   {0, 127, 31},
        {0, 500, 31},  {0, -20, 0},   // out of range: the nearest end frame
        {1, -64, 0},   {1, -61, 0},   {1, -60, 1},    {1, -5, 14},   {1, -4, 15},  {1, 0, 15},
        {1, 2, 15},    {1, 3, 16},    {1, 59, 30},    {1, 62, 30},   {1, 63, 31},  {1, -1000, 0},
    };
    const Pixels under = patternedBackground();
    for (const Case& c : cases) {
        RecordingGUI gui;
        gui.createWidget(40, 60, KindTurn, 0, c.value);
        gui.widget(0)->setBipolar(c.bipolar);
        const Pixels drawn = drawnOverPattern(gui.widget(0));
        // The search gives -1 when no frame matches exactly, so a single wrong pixel fails the
        // row.
        EXPECT_EQ(shownKnobFrame(drawn, under, 40, 60), c.frame) << c.value << (c.bipolar ? " bipolar" : "");
        EXPECT_EQ(changesOutside(drawn, under, 40, 60, 16, 16), 0) << c.value;
    }
}

TEST(WidgetDraw, KnobsAndLedsLeaveTransparentPixelsAndMapTheRestToTheWidgetEntries) {
    // The offset is where the expected image starts in the sheet: a knob frame takes 16 x 16 = 256
    // bytes, so frame 15 starts at 256 x 15.
    struct Case {
        int kind, value, offset, size;
    } cases[] = {
        {KindTurn, 3, 0, 16},          // frame 0
        {KindTurn, 63, 256 * 15, 16},  // frame 15
        {KindTurn, 127, 256 * 31, 16}, // frame 31
        {KindLed, 0, kLedOffOffset, 8},
        {KindLed, 1, kLedOnOffset, 8},
        {KindLed, 5, kLedOnOffset, 8},  // any non-zero value is on
    };
    const Pixels under = patternedBackground();
    for (const Case& c : cases) {
        RecordingGUI gui;
        gui.createWidget(100, 50, c.kind, 0, c.value);
        const Pixels drawn = drawnOverPattern(gui.widget(0));
        int transparent = 0, opaque = 0;
        for (int row = 0; row < c.size; ++row)
            for (int col = 0; col < c.size; ++col) {
                const int p = spriteSheet[c.offset + 16 * row + col];
                // Index of the pixel in the panel buffer for a widget at (100, 50).
                const int at = (50 + row) * kPanelWidth + 100 + col;
                // Sheet value 4 marks a transparent pixel, which must keep the background.
                if (p == 4) {
                    ++transparent;
                    EXPECT_EQ(drawn[at], under[at]) << "kind " << c.kind << " value " << c.value;
                } else {
                    ++opaque;
                    // Sheet values 0 to 17 land on entries 238 to 255; the modulo wraps larger
                    // ones round, as 18 gives 256 and so entry 0.
                    EXPECT_EQ(drawn[at], (p + 238) % 256) << "sheet value " << p;
                }
            }
        // Corners are transparent: without such pixels the case proves nothing.
        EXPECT_GT(transparent, 0);
        EXPECT_GT(opaque, 0);
        EXPECT_EQ(changesOutside(drawn, under, 100, 50, c.size, c.size), 0);
    }
}

TEST(WidgetDraw, SheetValuesZeroAndSeventeenBecomeTheEndsOfTheWidgetEntries) {
    // The dark red of an unlit LED is sheet value 17, entry 255; black is 0,
    // entry 238. Found in the sheet, then checked where the widget draws them.
    const Pixels under = patternedBackground();
    int checked[2] = {0, 0};
    for (int f = 0; f < 32; ++f) {
        RecordingGUI gui;
        // The value 4f + 3 selects frame f: 3 gives frame 0 and 127 gives frame 31.
        gui.createWidget(0, 0, KindTurn, 0, 4 * f + 3);
        const Pixels drawn = drawnOverPattern(gui.widget(0));
        for (int i = 0; i < 256; ++i) {
            const int p = spriteSheet[256 * f + i];
            if (p == 0) {
                ++checked[0];
                // The knob is at (0, 0), so the row and column within the frame are also the panel
                // coordinates.
                EXPECT_EQ(drawn[(i / 16) * kPanelWidth + i % 16], 238);
            }
        }
    }
    RecordingGUI gui;
    gui.createWidget(0, 0, KindLed, 0, 0);
    const Pixels drawn = drawnOverPattern(gui.widget(0));
    for (int i = 0; i < 64; ++i) {
        // The LED is 8 pixels wide but its rows lie 16 apart in the sheet, so i / 8 counts rows
        // and i % 8 columns.
        const int p = spriteSheet[kLedOffOffset + 16 * (i / 8) + i % 8];
        if (p == 17) {
            ++checked[1];
            EXPECT_EQ(drawn[(i / 8) * kPanelWidth + i % 8], 255);
        }
    }
    // Without these counts the test would pass when neither colour occurs in the images.
    EXPECT_GT(checked[0], 0) << "no black in the knob frames";
    EXPECT_GT(checked[1], 0) << "no dark red in the unlit LED";
}

// Any value but 0 shows the pressed image, as the row with 7 checks. The false passed to
// showsSprite means that sheet value 4 is no hole here: it must be written as entry 242.
TEST(WidgetDraw, ButtonWritesEveryPixelOfTheReleasedOrPressedImage) {
    ASSERT_TRUE(sheetImagesDiffer(kButtonReleasedOffset, kButtonPressedOffset, 16, 8));
    struct Case {
        int value, offset;
    } cases[] = {{0, kButtonReleasedOffset}, {1, kButtonPressedOffset}, {7, kButtonPressedOffset}};
    const Pixels under = patternedBackground();
    for (const Case& c : cases) {
        RecordingGUI gui;
        gui.createWidget(200, 100, KindButton, 0, c.value);
        const Pixels drawn = drawnOverPattern(gui.widget(0));
        EXPECT_TRUE(showsSprite(drawn, under, 200, 100, c.offset, 16, 8, false)) << c.value;
        EXPECT_EQ(changesOutside(drawn, under, 200, 100, 16, 8), 0);
    }
}

TEST(WidgetDraw, LcdDrawsOneOpaqueGlyphPerCell) {
    // A glyph takes 24 x 32 = 768 bytes. Two equal glyphs would make shownGlyph return the lower
    // number for both, so each pair is compared first.
    for (int g = 0; g < kLcdGlyphs; ++g)
        for (int h = g + 1; h < kLcdGlyphs; ++h) {
            bool differ = false;
            for (int i = 0; i < 768 && !differ; ++i) differ = lcdFont[768 * g + i] != lcdFont[768 * h + i];
            ASSERT_TRUE(differ) << g << " " << h;
        }

    // In the font, glyphs 0 to 9 are the digits, 10 is the minus or dash, 11 the blank, 12 the E
    // and 13 the r. So -64 is 10, 6, 4 and Err is 12, 13, 13.
    struct Case {
        int digits, visible, value;
        const char* text;  // shown instead of the value, unless null
        int glyphs[4];
    } cases[] = {
        {3, 1, 7, nullptr, {11, 11, 7}},
        {3, 1, -64, nullptr, {10, 6, 4}},
        {3, 0, -64, nullptr, {11, 11, 11}},
        {3, 1, 1000, nullptr, {10, 10, 10}},
        {4, 1, 42, nullptr, {11, 4, 2, 11}},
        {4, 1, 890, nullptr, {8, 9, 0, 11}},
        {1, 1, 5, nullptr, {11}},  // the digit lands in cell 2, which one cell does not show
        {3, 1, 12, "Err", {12, 13, 13}},
        {4, 0, 12, "Err", {12, 13, 13, 11}},
        {3, 1, 12, "E-1", {12, 10, 1}},
    };
    const Pixels under = patternedBackground();
    for (const Case& c : cases) {
        RecordingGUI gui;
        gui.createWidget(20, 40, KindLcd, 0, c.value);
        auto* lcd = static_cast<GUIWidgetLCD*>(gui.widget(0));
        lcd->setDigits(c.digits);
        lcd->setNumberVisible(c.visible);
        // The text is set last, because changing the digit count or the visibility would end it.
        if (c.text) lcd->showText(c.text);
        const Pixels drawn = drawnOverPattern(lcd);
        // Only the cells within the digit count are compared. The remaining entries of glyphs are
        // 0 by initialisation and mean nothing; the check below shows that no cell beyond the
        // count was drawn.
        for (int i = 0; i < c.digits; ++i)
            EXPECT_EQ(shownGlyph(drawn, 20 + 24 * i, 40), c.glyphs[i]) << c.value << " cell " << i;
        EXPECT_EQ(changesOutside(drawn, under, 20, 40, 24 * c.digits, 32), 0) << c.value;
    }
}

}  // namespace
