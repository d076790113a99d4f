#include "gui/art/LcdGlyphs.h"

#include "gui/art/Artwork.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gui::art {

namespace {

// Segment centre lines in glyph pixel units, before the italic slant.
// Segments run between the corner points of a 13 x 24 figure.
constexpr double kLeft = 5.5;
constexpr double kRight = 17.5;
constexpr double kTop = 4.5;
constexpr double kMiddle = 15.5;
constexpr double kBottom = 26.5;
constexpr double kHalfThickness = 1.6;  // segments are 3 pixels thick
constexpr double kEndGap = 0.9;         // keeps neighbouring segments apart at the corners
constexpr double kSlant = 0.09;         // tops lean right by this many pixels per row

struct Segment {
    double x0, y0, x1, y1;  // centre line, axis-aligned
};

// a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
constexpr std::array<Segment, 7> kSegments{{
    {kLeft, kTop, kRight, kTop},
    {kRight, kTop, kRight, kMiddle},
    {kRight, kMiddle, kRight, kBottom},
    {kLeft, kBottom, kRight, kBottom},
    {kLeft, kMiddle, kLeft, kBottom},
    {kLeft, kTop, kLeft, kMiddle},
    {kLeft, kMiddle, kRight, kMiddle},
}};

// A segment is a bar with pointed ends: the sum of the distance across the
// bar and the overhang past its shortened end stays within half the thickness.
bool segmentContains(const Segment& s, double x, double y) {
    const bool horizontal = s.y0 == s.y1;
    const double along = horizontal ? x : y;
    const double across = horizontal ? y - s.y0 : x - s.x0;
    const double from = (horizontal ? s.x0 : s.y0) + kEndGap;
    const double to = (horizontal ? s.x1 : s.y1) - kEndGap;
    const double overhang = std::max({0.0, from - along, along - to});
    return std::fabs(across) + overhang <= kHalfThickness;
}

}  // namespace

std::uint8_t lcdGlyphSegments(int glyph) {
    //                                          gfedcba
    static constexpr std::array<std::uint8_t, kLcdGlyphs> kPatterns{
        0b0111111, 0b0000110, 0b1011011, 0b1001111, 0b1100110, 0b1101101, 0b1111101,
        0b0000111, 0b1111111, 0b1101111, 0b1000000, 0b0000000, 0b1111001, 0b1010000,
    };
    if (glyph < 0 || glyph >= kLcdGlyphs) {
        return 0;
    }
    return kPatterns[static_cast<std::size_t>(glyph)];
}

ArtCanvas paintLcdGlyph(int glyph) {
    ArtCanvas cell(kLcdGlyphWidth, kLcdGlyphHeight, lcd_colour::kBackground);
    const std::uint8_t lit = lcdGlyphSegments(glyph);
    for (int row = 0; row < kLcdGlyphHeight; ++row) {
        for (int col = 0; col < kLcdGlyphWidth; ++col) {
            const double y = row + 0.5;
            const double x = col + 0.5 + (y - kMiddle) * kSlant;
            for (std::size_t s = 0; s < kSegments.size(); ++s) {
                if (segmentContains(kSegments[s], x, y)) {
                    cell.set(col, row, (lit >> s) & 1 ? lcd_colour::kLit : lcd_colour::kUnlit);
                }
            }
        }
    }
    return cell;
}

ArtCanvas paintLcdFont() {
    ArtCanvas font(kLcdGlyphWidth, kLcdGlyphHeight * kLcdGlyphs);
    for (int g = 0; g < kLcdGlyphs; ++g) {
        font.blit(paintLcdGlyph(g), 0, g * kLcdGlyphHeight);
    }
    return font;
}

}  // namespace gui::art
