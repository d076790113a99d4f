// The panel composed from the generated artwork the way the widgets draw it,
// for the preview tool and the tests.
#pragma once

#include "gui/art/PngExport.h"

#include <cstdint>
#include <vector>

namespace gui::art {

struct PreviewImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // screen palette entries, row by row
};

// Knob frame for a value, chosen as the knob widget does.
int knobFrameForValue(int value, bool bipolar);

// Background plus every control of the layout at its initial value; the LCD
// shows "  0". Pixels are entries of previewPalette().
PreviewImage composePanelPreview();

// Every image of the sprite sheet and every LCD glyph side by side on a
// plain background: knob frames 0..31 in rows of eight, then the button
// released and pressed, the LEDs off and on and the pointer, then the glyphs.
PreviewImage composeSpritePreview();

// The part (x, y, w, h) of an image, clipped to it.
PreviewImage cropPreview(const PreviewImage& image, int x, int y, int w, int h);

// Each pixel becomes a scale x scale block.
PreviewImage scalePreview(const PreviewImage& image, int scale);

// The screen palette: background 0..127, LCD 128..131, widgets 238..255,
// the rest black.
PngPalette previewPalette();

}  // namespace gui::art
