// The preview composes the panel the way the widgets draw it: frame choice,
// transparency, the LCD text and the screen palette layout.
#include "gui/art/ArtPreview.h"
#include "gui/art/Artwork.h"
#include "gui/art/ControlRect.h"

#include <gtest/gtest.h>

using controls::ControlId;
using controls::ControlKind;
using controls::controlNumber;
using controls::kPanelControls;
using controls::panelControl;
using controls::PanelControl;
using gui::art::ArtRect;
using gui::art::backgroundPalette;
using gui::art::composePanelPreview;
using gui::art::controlRect;
using gui::art::kLcdBlankGlyph;
using gui::art::kLcdGlyphHeight;
using gui::art::kLcdGlyphWidth;
using gui::art::kLcdPaletteBase;
using gui::art::knobFrameForValue;
using gui::art::kPanelWidth;
using gui::art::kWidgetPaletteBase;
using gui::art::lcdFont;
using gui::art::lcdPalette;
using gui::art::PaletteColour;
using gui::art::panelBackground;
using gui::art::PngPalette;
using gui::art::PreviewImage;
using gui::art::previewPalette;
using gui::art::widgetPalette;

TEST(PanelPreview, KnobFrameFollowsTheValueLikeTheKnobWidget) {
    struct Case {
        int value;
        bool bipolar;
        int frame;
    };
    // The cases sit on both sides of frame changes: unipolar 7 and 10 share frame 1, and 11 begins
    // frame 2. Bipolar zero rests on frame 15 together with -4 and 2, and 3 begins frame 16.
    // Values outside the range, such as -5, 200 or -100, stay on the first or last frame.
    constexpr Case kCases[] = {
        {0, false, 0},    {6, false, 0},   {7, false, 1},    {10, false, 1},  {11, false, 2},   {123, false, 30},
        {126, false, 30}, {127, false, 31}, {-5, false, 0},  {200, false, 31}, {-64, true, 0},  {-61, true, 0},
        {-60, true, 1},   {-4, true, 15},  {0, true, 15},    {2, true, 15},   {3, true, 16},    {63, true, 31},
        {64, true, 31},   {-100, true, 0},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(knobFrameForValue(c.value, c.bipolar), c.frame)
            << "value " << c.value << (c.bipolar ? " bipolar" : " unipolar");
    }
}

TEST(PanelPreview, TransparentKnobAndLedPixelsShowTheBackground) {
    const PreviewImage image = composePanelPreview();
    for (const PanelControl& c : kPanelControls) {
        if (c.kind != ControlKind::Knob && c.kind != ControlKind::Led) {
            continue;
        }
        const ArtRect r = controlRect(c);
        // Top-left corner: transparent in both knob frames and LED images.
        const int at = r.y * kPanelWidth + r.x;
        // Background colours keep their own numbers in the preview, because their table starts at
        // palette entry 0. The pixel can therefore be compared with panelBackground directly,
        // without an offset.
        EXPECT_EQ(image.pixels[static_cast<std::size_t>(at)], panelBackground[at]) << "control " << controlNumber(c.id);
        // Centre: the widget's own colours, entries 238..255.
        const int centre = (r.y + r.h / 2) * kPanelWidth + r.x + r.w / 2;
        EXPECT_GE(image.pixels[static_cast<std::size_t>(centre)], kWidgetPaletteBase) << "control " << controlNumber(c.id);
    }
}

TEST(PanelPreview, LcdShowsZeroInTheThirdCell) {
    const PreviewImage image = composePanelPreview();
    const PanelControl& lcd = panelControl(ControlId::ProgramLcd);
    for (int cell = 0; cell < 3; ++cell) {
        // Program 0 is shown right-aligned: the first two cells hold the blank glyph and the last
        // holds glyph 0, the digit zero.
        const int glyph = cell == 2 ? 0 : kLcdBlankGlyph;
        for (int row = 0; row < kLcdGlyphHeight; ++row) {
            for (int col = 0; col < kLcdGlyphWidth; ++col) {
                // The cells stand side by side without a gap, so cell 2 begins 2 * kLcdGlyphWidth
                // pixels to the right of lcd.x.
                const int shown = image.pixels[static_cast<std::size_t>((lcd.y + row) * kPanelWidth + lcd.x +
                                                                        cell * kLcdGlyphWidth + col)];
                // Each glyph takes 768 bytes of the font, stored row by row, and each byte is an
                // LCD colour number. Adding the base moves it into the LCD's part of the screen
                // palette: with that part starting at entry 128, as the palette test below
                // expects, a font byte of 3 shows as 131.
                const int expected = lcdFont[glyph * 768 + row * kLcdGlyphWidth + col] + kLcdPaletteBase;
                // ASSERT ends the test at the first wrong pixel; a shifted glyph would otherwise
                // report hundreds.
                ASSERT_EQ(shown, expected) << "cell " << cell << " at " << col << "," << row;
            }
        }
    }
}

TEST(PanelPreview, PaletteTakesEachTableIntoItsOwnRange) {
    const PngPalette palette = previewPalette();
    struct Case {
        int entry;
        const std::uint8_t* table;
        int colour;
    };
    // The first and last entry of each range are checked, which catches a table placed one entry
    // off or copied one colour short. Entry 255 is widget colour 255 - 238 = 17, read from bytes
    // 51 to 53 of its table.
    const Case kCases[] = {
        {0, backgroundPalette, 0},  {127, backgroundPalette, 127}, {128, lcdPalette, 0},
        {131, lcdPalette, 3},       {238, widgetPalette, 0},       {255, widgetPalette, 17},
    };
    for (const Case& c : kCases) {
        const PaletteColour& p = palette[static_cast<std::size_t>(c.entry)];
        EXPECT_EQ(p.red, c.table[3 * c.colour]) << "entry " << c.entry;
        EXPECT_EQ(p.green, c.table[3 * c.colour + 1]) << "entry " << c.entry;
        EXPECT_EQ(p.blue, c.table[3 * c.colour + 2]) << "entry " << c.entry;
    }
    // The gap between the last LCD entry, 131, and the first widget entry, 238, must stay black.
    for (int entry = 132; entry < 238; ++entry) {
        const PaletteColour& p = palette[static_cast<std::size_t>(entry)];
        EXPECT_EQ(p.red + p.green + p.blue, 0) << "entry " << entry << " belongs to nothing";
    }
}
