// Painter for the seven-segment LCD glyphs: digits 0..9, minus, blank, E, r.
#pragma once

#include "gui/art/ArtCanvas.h"

#include <cstdint>

namespace gui::art {

// Colour numbers of the LCD palette as the font stores them.
namespace lcd_colour {
inline constexpr std::uint8_t kBackground = 0;
inline constexpr std::uint8_t kUnlit = 2;
inline constexpr std::uint8_t kLit = 3;
}  // namespace lcd_colour

// Segments a..g (bit 0..6) lit in glyph g: the usual seven-segment patterns
// (r is the lower-case one: lower left and middle).
std::uint8_t lcdGlyphSegments(int glyph);

ArtCanvas paintLcdGlyph(int glyph);  // 24 x 32

// The fourteen glyphs stacked top to bottom (24 x 448), 768 bytes each.
ArtCanvas paintLcdFont();

}  // namespace gui::art
