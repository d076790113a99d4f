/*
 * Composes still pictures of the artwork without any widget objects: the whole panel with its
 * controls at their initial values, and a chart of the sprites and glyphs. Both hold screen
 * palette entries, so the sheet and font bytes are shifted as they are copied, and previewPalette
 * supplies the matching colours. Cropping and scaling work on a finished picture and return a new
 * one.
 */
#include "gui/art/ArtPreview.h"

#include "gui/art/Artwork.h"
#include "controls/PanelControls.h"

#include <algorithm>
#include <cstdio>
#include <string>

using controls::ControlKind;
using controls::kLcdDigits;
using controls::kPanelControls;
using controls::PanelControl;

namespace gui::art {

namespace {

constexpr int kPitch = kPanelWidth;

// Adding 256 keeps the sum from going below zero, where % would give a negative result: 5 becomes
// 243, and 20 becomes 2.
std::uint8_t spriteEntry(std::uint8_t p) {
    return static_cast<std::uint8_t>((p + kSpritePaletteOffset + 256) % 256);
}

std::uint8_t lcdEntry(std::uint8_t p) {
    return static_cast<std::uint8_t>((p + kLcdPaletteOffset + 256) % 256);
}

// Nothing is clipped: the image must lie wholly inside the target, and pitch must be the target's
// width, or rows land in the wrong place.
void drawSprite(std::vector<std::uint8_t>& target, int pitch, int offset, int w, int h, int x, int y,
                bool transparent) {
    for (int row = 0; row < h; ++row) {
        for (int col = 0; col < w; ++col) {
            const std::uint8_t p = spriteSheet[offset + row * kSpriteSheetWidth + col];
            if (transparent && p == kSpriteTransparent) {
                continue;
            }
            target[static_cast<std::size_t>((y + row) * pitch + x + col)] = spriteEntry(p);
        }
    }
}

void drawGlyph(std::vector<std::uint8_t>& target, int pitch, int glyph, int x, int y) {
    for (int row = 0; row < kLcdGlyphHeight; ++row) {
        for (int col = 0; col < kLcdGlyphWidth; ++col) {
            // Glyphs follow one another in the font, each a full block of width times height
            // bytes, so the glyph number alone gives the start.
            const std::uint8_t p = lcdFont[glyph * kLcdGlyphWidth * kLcdGlyphHeight + row * kLcdGlyphWidth + col];
            target[static_cast<std::size_t>((y + row) * pitch + x + col)] = lcdEntry(p);
        }
    }
}

int glyphFor(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // The panel preview shows numbers only, so the letters of the display's text are not needed; a
    // space falls through to blank.
    return c == '-' ? kLcdMinusGlyph : kLcdBlankGlyph;
}

}  // namespace

// Follows the same steps as GUIWidgetTurn::frame, so a preview knob points where the live one
// does; change them together. Unipolar 64 gives q 16 and frame 15, which is also the frame of
// bipolar 0. Bipolar -64 gives q -15 and frame 0, and 63 gives frame 31.
int knobFrameForValue(int value, bool bipolar) {
    const int q = (value + 1) / 4;
    return std::clamp(bipolar ? q + 15 : q - 1, 0, kKnobFrames - 1);
}

PreviewImage composePanelPreview() {
    // The background bytes are already screen entries and are copied unshifted; the controls are
    // then painted over them in table order.
    PreviewImage image{kPanelWidth, kPanelHeight, std::vector<std::uint8_t>(panelBackground, panelBackground + kPanelWidth * kPanelHeight)};
    for (const PanelControl& c : kPanelControls) {
        switch (c.kind) {
        case ControlKind::Button:
            drawSprite(image.pixels, kPitch, c.initialValue ? kButtonPressedOffset : kButtonReleasedOffset, 16, 8, c.x, c.y,
                       false);
            break;
        case ControlKind::Led:
            drawSprite(image.pixels, kPitch, c.initialValue ? kLedOnOffset : kLedOffOffset, 8, 8, c.x, c.y, true);
            break;
        case ControlKind::Knob:
            // Frames start 256 bytes apart, so frame 15 begins 3840 bytes after frame 0.
            drawSprite(image.pixels, kPitch, kKnobFrameOffset + 256 * knobFrameForValue(c.initialValue, c.bipolar), 16, 16,
                       c.x, c.y, true);
            break;
        case ControlKind::Lcd: {
            // Right-aligned in three cells, as the display shows a number.
            char text[8];
            // The padding does the alignment: 7 becomes two spaces and a 7, and the spaces draw as
            // blank cells.
            std::snprintf(text, sizeof text, "%3d", c.initialValue);
            for (int i = 0; i < kLcdDigits; ++i) {
                drawGlyph(image.pixels, kPitch, glyphFor(text[i]), c.x + kLcdGlyphWidth * i, c.y);
            }
            break;
        }
        }
    }
    return image;
}

PreviewImage composeSpritePreview() {
    constexpr int kGap = 4;
    // This comes to 108: four knob rows of 20, the 16-pixel row of small sprites, and three gaps.
    constexpr int kGlyphRowY = 4 * (16 + kGap) + 16 + 2 * kGap + kGap;
    PreviewImage image{8 * (16 + kGap) + kGap, kGlyphRowY + kLcdGlyphHeight + kGap, {}};
    // The glyph row may be wider than the knob grid. The width has to be final before the pixels
    // are allocated, as it also serves as the pitch.
    image.width = std::max(image.width, kLcdGlyphs * (kLcdGlyphWidth + 2) + kGap);
    // Background entry 6: a mid panel grey, so transparency shows.
    image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 6);
    for (int f = 0; f < kKnobFrames; ++f) {
        // Eight frames to a row: frame 10 goes to column 2 of row 1, at x 44 and y 24.
        drawSprite(image.pixels, image.width, kKnobFrameOffset + 256 * f, 16, 16, kGap + (f % 8) * (16 + kGap),
                   kGap + (f / 8) * (16 + kGap), true);
    }
    const int y = kGap + 4 * (16 + kGap);
    drawSprite(image.pixels, image.width, kButtonReleasedOffset, 16, 8, kGap, y, false);
    // The fixed steps along this row leave 4 pixels between neighbours, given widths of 16 for
    // buttons and 8 for lights.
    drawSprite(image.pixels, image.width, kButtonPressedOffset, 16, 8, kGap + 20, y, false);
    drawSprite(image.pixels, image.width, kLedOffOffset, 8, 8, kGap + 40, y, true);
    drawSprite(image.pixels, image.width, kLedOnOffset, 8, 8, kGap + 52, y, true);
    drawSprite(image.pixels, image.width, kPointerOffset, 16, 16, kGap + 64, y, true);
    for (int g = 0; g < kLcdGlyphs; ++g) {
        drawGlyph(image.pixels, image.width, g, kGap + g * (kLcdGlyphWidth + 2), kGlyphRowY);
    }
    return image;
}

PreviewImage cropPreview(const PreviewImage& image, int x, int y, int w, int h) {
    x = std::clamp(x, 0, image.width);
    y = std::clamp(y, 0, image.height);
    // The corner is clamped first so that the upper bound here cannot be negative. In a picture
    // 320 wide, x 300 with w 50 leaves 20 columns. A negative x moves to 0 without shortening w.
    w = std::clamp(w, 0, image.width - x);
    h = std::clamp(h, 0, image.height - y);
    PreviewImage part{w, h, {}};
    for (int row = 0; row < h; ++row) {
        const auto first = image.pixels.begin() + (y + row) * image.width + x;
        part.pixels.insert(part.pixels.end(), first, first + w);
    }
    return part;
}

PreviewImage scalePreview(const PreviewImage& image, int scale) {
    // A scale of 0 gives an empty picture: the loops do not run, so the divisions by scale are not
    // reached.
    PreviewImage scaled{image.width * scale, image.height * scale, {}};
    scaled.pixels.resize(static_cast<std::size_t>(scaled.width) * static_cast<std::size_t>(scaled.height));
    for (int y = 0; y < scaled.height; ++y) {
        for (int x = 0; x < scaled.width; ++x) {
            // Whole-number division repeats each source pixel as a block: at scale 3, columns 3 to
            // 5 all read source column 1.
            scaled.pixels[static_cast<std::size_t>(y * scaled.width + x)] =
                image.pixels[static_cast<std::size_t>((y / scale) * image.width + x / scale)];
        }
    }
    return scaled;
}

PngPalette previewPalette() {
    PngPalette palette{};
    const auto fill = [&](const std::uint8_t* table, int colours, int base) {
        for (int i = 0; i < colours; ++i) {
            palette[static_cast<std::size_t>(base + i)] = {table[3 * i], table[3 * i + 1], table[3 * i + 2]};
        }
    };
    // These bases must agree with the shifts in spriteEntry and lcdEntry, or the pictures take
    // their colours from the wrong table. Where ranges overlap, the later fill wins.
    fill(backgroundPalette, kBackgroundColours, 0);
    fill(lcdPalette, kLcdColours, kLcdPaletteBase);
    fill(widgetPalette, kWidgetColours, kWidgetPaletteBase);
    return palette;
}

}  // namespace gui::art
