// Shared helpers of the toolkit tests: a panel that records its reports, and
// ways to read back what a widget drew.
#pragma once

#include <cstdint>
#include <vector>

#include "gui/GUI.h"
#include "gui/art/Artwork.h"

namespace testsupport {

using fixed::Q20;
using fixed::Sample;
using gui::art::kLcdGlyphs;
using gui::art::kPanelHeight;
using gui::art::kPanelWidth;
using gui::art::kSpriteSheetWidth;
using gui::art::lcdFont;
using gui::art::spriteSheet;
using gui::GUI;
using gui::GUIWidget;

// One widgetChanged call as the panel saw it.
struct Report {
    GUIWidget* widget;
    int value;          // the widget's value during the call
    GUIWidget* grabbed; // the panel's grabbed widget during the call
};

class RecordingGUI : public GUI {
public:
    RecordingGUI() : GUI(kPanelWidth, kPanelHeight) {}
    void widgetChanged(GUIWidget* widget) override { reports.push_back({widget, widget->value(), grabbed()}); }

    // Draws once so that the panel starts a case clean.
    void clean() {
        std::vector<std::uint8_t> scratch(kPanelWidth * kPanelHeight);
        draw(scratch.data());
    }

    std::vector<Report> reports;
};

// A whole-panel buffer.
using Pixels = std::vector<std::uint8_t>;
inline Pixels panelPixels(std::uint8_t fill) { return Pixels(kPanelWidth * kPanelHeight, fill); }

// A background of entries 0 .. 127 that differs from pixel to pixel, so
// what shows through a transparent pixel is told apart from sprite colours
// (238 .. 255) and font colours (128 .. 131).
inline Pixels patternedBackground() {
    Pixels p(kPanelWidth * kPanelHeight);
    for (int i = 0; i < kPanelWidth * kPanelHeight; ++i) p[i] = static_cast<std::uint8_t>((i * 7 + i / kPanelWidth) % 128);
    return p;
}

// Whether the w x h sheet image at offset appears at (x, y) of drawn, over
// the pixels under: a transparent sheet pixel must show under, any other
// sheet value p palette entry (p - 18) mod 256.
inline bool showsSprite(const Pixels& drawn, const Pixels& under, int x, int y, int offset, int w, int h,
                        bool transparent) {
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w; ++col) {
            const std::uint8_t p = spriteSheet[offset + row * kSpriteSheetWidth + col];
            const int at = (y + row) * kPanelWidth + x + col;
            const int expected = transparent && p == 4 ? under[at] : (p + 238) % 256;
            if (drawn[at] != expected) return false;
        }
    return true;
}

// The knob frame shown at (x, y), or -1 when none matches exactly.
inline int shownKnobFrame(const Pixels& drawn, const Pixels& under, int x, int y) {
    for (int f = 0; f < 32; ++f)
        if (showsSprite(drawn, under, x, y, 256 * f, 16, 16, true)) return f;
    return -1;
}

// The LCD glyph shown in the 24 x 32 cell at (x, y), or -1: font value p
// must be palette entry (p - 128) mod 256.
inline int shownGlyph(const Pixels& drawn, int x, int y) {
    for (int g = 0; g < kLcdGlyphs; ++g) {
        bool same = true;
        for (int row = 0; row < 32 && same; ++row)
            for (int col = 0; col < 24 && same; ++col)
                same = drawn[(y + row) * kPanelWidth + x + col] == (lcdFont[768 * g + 24 * row + col] + 128) % 256;
        if (same) return g;
    }
    return -1;
}

// Number of bytes that differ between two buffers outside the rectangle.
inline int changesOutside(const Pixels& a, const Pixels& b, int x, int y, int w, int h) {
    int n = 0;
    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
        const int px = i % kPanelWidth, py = i / kPanelWidth;
        const bool inside = px >= x && px < x + w && py >= y && py < y + h;
        if (!inside && a[i] != b[i]) ++n;
    }
    return n;
}

// A Sample holding the Q20 raw value exactly (float: raw * 2^-20).
inline Sample sampleFromRaw(std::int32_t raw) {
#if SYNTH_FIXED
    return Q20::fromRaw(raw);
#else
    return static_cast<float>(raw) * (1.0f / 1048576.0f);
#endif
}

}  // namespace testsupport
