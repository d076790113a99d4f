// The generated artwork in the formats the widgets read: sizes, transparent
// pixels, colour ranges, the knob indicator directions and the LCD digits.
#include "gui/art/Artwork.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

using gui::art::backgroundPalette;
using gui::art::kBackgroundColours;
using gui::art::kButtonPressedOffset;
using gui::art::kButtonReleasedOffset;
using gui::art::kKnobFrameOffset;
using gui::art::kKnobFrames;
using gui::art::kLcdBlankGlyph;
using gui::art::kLcdGlyphHeight;
using gui::art::kLcdGlyphs;
using gui::art::kLcdGlyphWidth;
using gui::art::kLcdMinusGlyph;
using gui::art::kLedOffOffset;
using gui::art::kLedOnOffset;
using gui::art::kPointerOffset;
using gui::art::kSpriteSheetWidth;
using gui::art::kSpriteTransparent;
using gui::art::lcdFont;
using gui::art::lcdPalette;
using gui::art::panelBackground;
using gui::art::spriteSheet;
using gui::art::widgetPalette;

namespace {

constexpr double kPi = 3.14159265358979323846;

std::uint8_t sheetPixel(int offset, int col, int row) {
    return spriteSheet[offset + row * kSpriteSheetWidth + col];
}

std::uint8_t knobPixel(int frame, int col, int row) {
    return sheetPixel(kKnobFrameOffset + 256 * frame, col, row);
}

// Brightness of a sheet value: its widget colour's red (the greys are equal
// in r, g and b to within a few steps).
int brightness(std::uint8_t p) {
    return widgetPalette[3 * p];
}

double expectedKnobAngle(int frame) {
    return -135.0 + 270.0 * frame / 31.0;
}

bool isDark(std::uint8_t p) {
    return p != kSpriteTransparent && brightness(p) <= 60;
}

std::uint8_t glyphPixel(int glyph, int col, int row) {
    return lcdFont[glyph * kLcdGlyphWidth * kLcdGlyphHeight + row * kLcdGlyphWidth + col];
}

}  // namespace

TEST(ArtworkFormat, ArraysHaveTheSizesTheWidgetsRead) {
    EXPECT_EQ(sizeof panelBackground, 320u * 240u);
    EXPECT_EQ(sizeof spriteSheet, 16u * 552u);
    EXPECT_EQ(sizeof lcdFont, 14u * 768u);
    EXPECT_EQ(sizeof backgroundPalette, 768u);
    EXPECT_EQ(sizeof lcdPalette, 768u);
    EXPECT_EQ(sizeof widgetPalette, 768u);
}

TEST(ArtworkPalette, WidgetColoursAreExact) {
    constexpr std::array<std::array<int, 3>, 18> kExpected{{
        {0, 0, 0},       {21, 21, 22},    {56, 56, 55},    {112, 112, 111}, {8, 255, 0},     {158, 158, 154},
        {173, 173, 165}, {173, 173, 173}, {177, 177, 177}, {186, 186, 183}, {198, 198, 193}, {206, 206, 198},
        {206, 206, 206}, {214, 214, 216}, {234, 234, 232}, {251, 251, 255}, {255, 128, 128}, {128, 0, 0},
    }};
    for (int i = 0; i < 18; ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(widgetPalette[3 * i + c], kExpected[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)])
                << "colour " << i << " component " << c;
        }
    }
    for (int i = 3 * 18; i < 768; ++i) {
        EXPECT_EQ(widgetPalette[i], 0) << "byte " << i << " past the 18 colours";
    }
}

TEST(ArtworkPalette, LcdColoursAreExact) {
    constexpr std::array<std::array<int, 3>, 4> kExpected{{{66, 0, 0}, {74, 0, 0}, {99, 0, 0}, {255, 66, 66}}};
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(lcdPalette[3 * i + c], kExpected[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)])
                << "colour " << i << " component " << c;
        }
    }
    for (int i = 3 * 4; i < 768; ++i) {
        EXPECT_EQ(lcdPalette[i], 0) << "byte " << i << " past the 4 colours";
    }
}

TEST(ArtworkPalette, BackgroundUsesOnlyEntries0To127AndEachUsedOneHasAColour) {
    std::array<bool, 256> used{};
    for (std::uint8_t p : panelBackground) {
        used[p] = true;
    }
    for (int i = kBackgroundColours; i < 256; ++i) {
        EXPECT_FALSE(used[static_cast<std::size_t>(i)]) << "background pixel uses entry " << i;
    }
    for (int i = 3 * kBackgroundColours; i < 768; ++i) {
        EXPECT_EQ(backgroundPalette[i], 0) << "byte " << i << " past the 128 colours";
    }
    // A used entry that happened to be black would mean a ramp was forgotten.
    for (int i = 0; i < kBackgroundColours; ++i) {
        if (used[static_cast<std::size_t>(i)]) {
            const int sum = backgroundPalette[3 * i] + backgroundPalette[3 * i + 1] + backgroundPalette[3 * i + 2];
            EXPECT_GT(sum, 0) << "entry " << i << " is used but has no colour";
        }
    }
}

TEST(KnobFrames, AreRoundWithTransparentCornersAndADarkOutline) {
    for (int f = 0; f < kKnobFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        bool touches[4] = {false, false, false, false};  // top, bottom, left, right
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 16; ++col) {
                const std::uint8_t p = knobPixel(f, col, row);
                ASSERT_LE(p, 15) << "knobs use the greys only, at " << col << "," << row;
                const double dx = col + 0.5 - 8.0;
                const double dy = row + 0.5 - 8.0;
                const double r = std::sqrt(dx * dx + dy * dy);
                if (r > 8.5) {
                    EXPECT_EQ(p, kSpriteTransparent) << "corner pixel " << col << "," << row;
                }
                if (r < 7.0) {
                    EXPECT_NE(p, kSpriteTransparent) << "hole in the knob at " << col << "," << row;
                }
                if (p == kSpriteTransparent) {
                    continue;
                }
                touches[0] |= row == 0;
                touches[1] |= row == 15;
                touches[2] |= col == 0;
                touches[3] |= col == 15;
                const bool edge = col == 0 || row == 0 || col == 15 || row == 15 ||
                                  knobPixel(f, col - 1, row) == kSpriteTransparent ||
                                  knobPixel(f, col + 1, row) == kSpriteTransparent ||
                                  knobPixel(f, col, row - 1) == kSpriteTransparent ||
                                  knobPixel(f, col, row + 1) == kSpriteTransparent;
                if (edge) {
                    EXPECT_TRUE(isDark(p)) << "outline pixel " << col << "," << row << " is not dark";
                }
            }
        }
        EXPECT_TRUE(touches[0] && touches[1] && touches[2] && touches[3]) << "the knob does not fill the frame";
    }
}

TEST(KnobFrames, BodyIsLight) {
    for (int f = 0; f < kKnobFrames; ++f) {
        int sum = 0;
        int count = 0;
        for (int row = 3; row < 13; ++row) {
            for (int col = 3; col < 13; ++col) {
                sum += brightness(knobPixel(f, col, row));
                ++count;
            }
        }
        EXPECT_GT(sum / count, 150) << "frame " << f;
    }
}

TEST(KnobFrames, IndicatorPointsAtTheFrameAngle) {
    // The direction of the black indicator pixels seen from the knob's centre
    // (8, 8), each weighted by its distance: the pixels next to the centre
    // say little about the direction, because a one-pixel line cannot lie on
    // the centre of a 16-pixel frame. That half-pixel offset still leaves up
    // to about 6 degrees, close to the 8.7 degrees between frames, so the
    // angle must also grow from each frame to the next.
    double previous = -180.0;
    for (int f = 0; f < kKnobFrames; ++f) {
        double sx = 0.0;
        double sy = 0.0;
        double weight = 0.0;
        int count = 0;
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 16; ++col) {
                if (knobPixel(f, col, row) == 0) {
                    const double dx = col + 0.5 - 8.0;
                    const double dy = row + 0.5 - 8.0;
                    const double d = std::hypot(dx, dy);
                    sx += dx * d;
                    sy += dy * d;
                    weight += d;
                    ++count;
                }
            }
        }
        ASSERT_GE(count, 4) << "frame " << f << " has no indicator";
        const double angle = std::atan2(sx, -sy) * 180.0 / kPi;  // clockwise from straight up
        EXPECT_NEAR(angle, expectedKnobAngle(f), 7.0) << "frame " << f;
        EXPECT_GT(angle, previous + 1.0) << "frame " << f << " turns no further than frame " << f - 1;
        previous = angle;
        // It reaches out towards the rim, not just a dot in the middle.
        EXPECT_GT(weight / count, 3.0) << "frame " << f;
    }
}

TEST(KnobFrames, MirrorEachOtherAroundTheCentreColumn) {
    // Frame f points at -a and frame 31 - f at +a; in particular the two
    // straight-up frames 15 and 16 sit one column left and right of the centre.
    for (int f = 0; f < kKnobFrames; ++f) {
        for (int row = 0; row < 16; ++row) {
            for (int col = 0; col < 16; ++col) {
                ASSERT_EQ(knobPixel(f, col, row), knobPixel(31 - f, 15 - col, row))
                    << "frames " << f << " and " << 31 - f << " at " << col << "," << row;
            }
        }
    }
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            if (knobPixel(15, col, row) == 0) {
                EXPECT_EQ(col, 7) << "frame 15 indicator at row " << row;
            }
            if (knobPixel(16, col, row) == 0) {
                EXPECT_EQ(col, 8) << "frame 16 indicator at row " << row;
            }
        }
    }
}

TEST(Buttons, AreOpaqueBarsRaisedWhenReleasedAndSunkWhenPressed) {
    struct Case {
        const char* name;
        int offset;
        bool pressed;
    };
    for (const Case& c : {Case{"released", kButtonReleasedOffset, false}, Case{"pressed", kButtonPressedOffset, true}}) {
        SCOPED_TRACE(c.name);
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 16; ++col) {
                const std::uint8_t p = sheetPixel(c.offset, col, row);
                EXPECT_NE(p, kSpriteTransparent) << col << "," << row;
                EXPECT_LE(p, 15) << col << "," << row;
                if (row == 0 || row == 7 || col == 0 || col == 15) {
                    EXPECT_TRUE(isDark(p)) << "border " << col << "," << row;
                }
            }
        }
        const int topLeft = brightness(sheetPixel(c.offset, 4, 1)) + brightness(sheetPixel(c.offset, 1, 4));
        const int bottomRight = brightness(sheetPixel(c.offset, 10, 6)) + brightness(sheetPixel(c.offset, 14, 4));
        if (c.pressed) {
            EXPECT_LT(topLeft, bottomRight);
        } else {
            EXPECT_GT(topLeft, bottomRight);
        }
    }
    const int releasedFace = brightness(sheetPixel(kButtonReleasedOffset, 8, 4));
    const int pressedFace = brightness(sheetPixel(kButtonPressedOffset, 8, 4));
    EXPECT_GT(releasedFace, 180);
    EXPECT_LT(pressedFace, releasedFace - 20);
}

TEST(Leds, AreRedDiamondsOnATransparentGround) {
    struct Case {
        const char* name;
        int offset;
        std::uint8_t red;
        std::uint8_t otherRed;
    };
    for (const Case& c : {Case{"off", kLedOffOffset, 17, 16}, Case{"on", kLedOnOffset, 16, 17}}) {
        SCOPED_TRACE(c.name);
        int redPixels = 0;
        for (int row = 0; row < 8; ++row) {
            for (int col = 0; col < 8; ++col) {
                const std::uint8_t p = sheetPixel(c.offset, col, row);
                // Diamond: pixel centres within 4 of the image centre in |dx| + |dy|.
                const bool inside = std::fabs(col + 0.5 - 4.0) + std::fabs(row + 0.5 - 4.0) <= 4.0;
                EXPECT_EQ(p == kSpriteTransparent, !inside) << col << "," << row;
                EXPECT_NE(p, c.otherRed) << col << "," << row;
                redPixels += p == c.red;
            }
        }
        // The four middle rows are the widest and must be red.
        EXPECT_EQ(sheetPixel(c.offset, 3, 3), c.red);
        EXPECT_EQ(sheetPixel(c.offset, 4, 4), c.red);
        EXPECT_GE(redPixels, 16);
    }
}

TEST(Pointer, IsAnArrowWithItsTipAtTheTopLeft) {
    int outline = 0;
    int fill = 0;
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            const std::uint8_t p = sheetPixel(kPointerOffset, col, row);
            outline += p == 0;
            fill += p == 15;
            // An arrow leaning right: nothing left of the shaft's edge below the tip.
            if (col > row) {
                EXPECT_EQ(p, kSpriteTransparent) << col << "," << row;
            }
        }
    }
    EXPECT_NE(sheetPixel(kPointerOffset, 0, 0), kSpriteTransparent);
    EXPECT_GT(outline, 20);
    EXPECT_GT(fill, 20);
}

TEST(LcdFont, UsesOnlyTheFourLcdColours) {
    for (std::size_t i = 0; i < sizeof lcdFont; ++i) {
        ASSERT_LE(lcdFont[i], 3) << "byte " << i;
    }
}

TEST(LcdFont, EveryGlyphHasTheSameSevenSegmentsAndLightsItsOwn) {
    // Which segments hold lit pixels, sampled in a 3 x 3 box at the middle of
    // each segment (where no other segment reaches), so the exact shape and
    // slant of the segments do not matter.
    struct Box {
        int x0, y0, x1, y1;
    };
    constexpr std::array<Box, 7> kAreas{{
        {11, 3, 14, 6},    // a: top
        {16, 8, 19, 11},   // b: upper right
        {15, 19, 18, 22},  // c: lower right
        {9, 25, 12, 28},   // d: bottom
        {3, 19, 6, 22},    // e: lower left
        {4, 8, 7, 11},     // f: upper left
        {10, 14, 13, 17},  // g: middle
    }};
    // 0 .. 9, minus, blank, E, r                gfedcba
    constexpr std::array<int, 14> kExpected{0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110,
                                            0b1101101, 0b1111101, 0b0000111, 0b1111111, 0b1101111,
                                            0b1000000, 0b0000000, 0b1111001, 0b1010000};
    for (int g = 0; g < kLcdGlyphs; ++g) {
        int segments = 0;
        for (std::size_t s = 0; s < kAreas.size(); ++s) {
            const Box& b = kAreas[s];
            bool lit = false;
            for (int row = b.y0; row < b.y1; ++row) {
                for (int col = b.x0; col < b.x1; ++col) {
                    lit |= glyphPixel(g, col, row) == 3;
                }
            }
            segments |= lit ? 1 << s : 0;
        }
        EXPECT_EQ(segments, kExpected[static_cast<std::size_t>(g)]) << "glyph " << g;

        // Every glyph shows all seven segments, lit or unlit, in the same
        // places as the blank cell, on the display background.
        for (int row = 0; row < kLcdGlyphHeight; ++row) {
            for (int col = 0; col < kLcdGlyphWidth; ++col) {
                const bool segment = glyphPixel(g, col, row) >= 2;
                ASSERT_EQ(segment, glyphPixel(kLcdBlankGlyph, col, row) == 2)
                    << "glyph " << g << " at " << col << "," << row;
            }
        }
    }
}

TEST(LcdFont, BlankIsAllUnlitAndMinusLightsOnlyTheMiddle) {
    int blankUnlit = 0;
    int minusLit = 0;
    for (int row = 0; row < kLcdGlyphHeight; ++row) {
        for (int col = 0; col < kLcdGlyphWidth; ++col) {
            EXPECT_NE(glyphPixel(kLcdBlankGlyph, col, row), 3) << col << "," << row;
            blankUnlit += glyphPixel(kLcdBlankGlyph, col, row) == 2;
            if (glyphPixel(kLcdMinusGlyph, col, row) == 3) {
                ++minusLit;
                EXPECT_GE(row, 12) << col;
                EXPECT_LE(row, 19) << col;
            }
        }
    }
    EXPECT_GT(blankUnlit, 7 * 20);
    EXPECT_GT(minusLit, 20);
}

TEST(LcdFont, EdgesAreBackgroundSoNeighbouringCellsStayApart) {
    for (int g = 0; g < kLcdGlyphs; ++g) {
        for (int row = 0; row < kLcdGlyphHeight; ++row) {
            EXPECT_EQ(glyphPixel(g, 0, row), 0) << "glyph " << g << " row " << row;
            EXPECT_EQ(glyphPixel(g, kLcdGlyphWidth - 1, row), 0) << "glyph " << g << " row " << row;
        }
        for (int col = 0; col < kLcdGlyphWidth; ++col) {
            EXPECT_EQ(glyphPixel(g, col, 0), 0) << "glyph " << g << " col " << col;
            EXPECT_EQ(glyphPixel(g, col, kLcdGlyphHeight - 1), 0) << "glyph " << g << " col " << col;
        }
    }
}
