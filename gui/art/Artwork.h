// The panel artwork: constant, palette-indexed images and their colour
// tables, drawn by this project's own generator at build time.
#pragma once

#include <cstdint>

namespace gui::art {

inline constexpr int kPanelWidth = 320;
inline constexpr int kPanelHeight = 240;

// 320 x 240 pixels, row by row; each byte is the palette entry itself (0..127).
extern const std::uint8_t panelBackground[kPanelWidth * kPanelHeight];

// Knob, button and LED images: 16 pixels wide, 552 rows. A byte p stands for
// palette entry (p - 18) mod 256, so 0..17 are entries 238..255; value 4 is
// transparent for knobs and LEDs.
inline constexpr int kSpriteSheetWidth = 16;
inline constexpr int kSpriteSheetRows = 552;
inline constexpr int kSpritePaletteOffset = -18;
inline constexpr std::uint8_t kSpriteTransparent = 4;
inline constexpr int kKnobFrames = 32;
inline constexpr int kKnobFrameOffset = 0;            // frame f at 256 f
inline constexpr int kButtonReleasedOffset = 8192;    // 16 x 8
inline constexpr int kButtonPressedOffset = 8320;     // 16 x 8
inline constexpr int kLedOffOffset = 8448;            // 8 x 8
inline constexpr int kLedOnOffset = 8456;             // 8 x 8
inline constexpr int kPointerOffset = 8576;           // 16 x 16, not drawn by any widget
extern const std::uint8_t spriteSheet[kSpriteSheetWidth * kSpriteSheetRows];

// Fourteen 24 x 32 LCD glyphs of 768 bytes: digits 0..9, minus (10), blank
// (11), and the letters of the display's one message, "Err": E (12), r (13).
// A byte p stands for palette entry (p - 128) mod 256: 0..3 are 128..131.
inline constexpr int kLcdGlyphWidth = 24;
inline constexpr int kLcdGlyphHeight = 32;
inline constexpr int kLcdGlyphs = 14;
inline constexpr int kLcdMinusGlyph = 10;
inline constexpr int kLcdBlankGlyph = 11;
inline constexpr int kLcdCapitalEGlyph = 12;
inline constexpr int kLcdSmallRGlyph = 13;
inline constexpr int kLcdPaletteOffset = -128;
extern const std::uint8_t lcdFont[kLcdGlyphs * kLcdGlyphWidth * kLcdGlyphHeight];

// Colour tables, 3 bytes (r, g, b) a colour, room for 256 colours each.
// Used: 128 background colours (entries 0..127), 4 LCD colours (128..131),
// 18 widget colours (238..255).
inline constexpr int kBackgroundColours = 128;
inline constexpr int kLcdColours = 4;
inline constexpr int kWidgetColours = 18;
inline constexpr int kLcdPaletteBase = 128;
inline constexpr int kWidgetPaletteBase = 238;
extern const std::uint8_t backgroundPalette[256 * 3];
extern const std::uint8_t lcdPalette[256 * 3];
extern const std::uint8_t widgetPalette[256 * 3];

}  // namespace gui::art
