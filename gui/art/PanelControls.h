// Where the panel's controls sit, as the artwork sees them: the background
// is laid out around these rectangles and the preview draws them. The panel
// program creates the same controls at the same places.
#pragma once

#include <array>
#include <optional>

enum class ArtControlKind { Button = 0, Led = 1, Knob = 2, Lcd = 3 };

struct ArtControl {
    int id;
    ArtControlKind kind;
    int x, y;          // top-left corner on the panel
    int initialValue;
    bool bipolar;
};

struct ArtRect {
    int x, y, w, h;
};

inline constexpr int kLcdDigits = 3;

// In the panel's creation (and drawing) order.
inline constexpr std::array<ArtControl, 45> kArtControls{{
    {44, ArtControlKind::Button, 226, 228, 0, false},  // previous program
    {45, ArtControlKind::Button, 275, 228, 0, false},  // next program
    {46, ArtControlKind::Button, 250, 228, 0, false},  // save program
    {43, ArtControlKind::Lcd, 223, 187, 0, false},     // program number
    {0, ArtControlKind::Knob, 18, 149, 0, false},      // envelope 1 A D S R
    {1, ArtControlKind::Knob, 38, 149, 0, false},
    {2, ArtControlKind::Knob, 58, 149, 127, false},
    {3, ArtControlKind::Knob, 78, 149, 0, false},
    {4, ArtControlKind::Knob, 18, 189, 0, false},      // envelope 2 A D S R
    {5, ArtControlKind::Knob, 38, 189, 0, false},
    {6, ArtControlKind::Knob, 58, 189, 127, false},
    {7, ArtControlKind::Knob, 78, 189, 0, false},
    {8, ArtControlKind::Knob, 158, 149, 96, false},    // LFO 1 rate
    {9, ArtControlKind::Knob, 158, 189, 96, false},    // LFO 2 rate
    {10, ArtControlKind::Button, 8, 38, 0, false},     // oscillator 1 waveform
    {11, ArtControlKind::Led, 26, 38, 1, false},       //   saw
    {12, ArtControlKind::Led, 26, 48, 0, false},       //   triangle
    {13, ArtControlKind::Led, 26, 58, 0, false},       //   pulse
    {14, ArtControlKind::Button, 58, 38, 0, false},    // oscillator 1 transpose
    {15, ArtControlKind::Led, 76, 38, 0, false},       //   -1 octave
    {16, ArtControlKind::Led, 76, 48, 1, false},       //   0
    {17, ArtControlKind::Led, 76, 58, 0, false},       //   +1 octave
    {19, ArtControlKind::Knob, 108, 34, 0, true},      // envelope 1 to pulse width 1
    {20, ArtControlKind::Button, 8, 88, 0, false},     // oscillator 2 waveform
    {21, ArtControlKind::Led, 26, 88, 1, false},
    {22, ArtControlKind::Led, 26, 98, 0, false},
    {23, ArtControlKind::Led, 26, 108, 0, false},
    {24, ArtControlKind::Button, 58, 88, 0, false},    // oscillator 2 transpose
    {25, ArtControlKind::Led, 76, 88, 0, false},
    {26, ArtControlKind::Led, 76, 98, 1, false},
    {27, ArtControlKind::Led, 76, 108, 0, false},
    {29, ArtControlKind::Knob, 108, 84, 0, true},      // envelope 1 to pulse width 2
    {30, ArtControlKind::Button, 158, 38, 0, false},   // second filter on/off
    {31, ArtControlKind::Led, 176, 38, 1, false},      //   12 dB
    {32, ArtControlKind::Led, 176, 48, 0, false},      //   24 dB
    {33, ArtControlKind::Knob, 158, 64, 127, false},   // cutoff
    {34, ArtControlKind::Knob, 158, 94, 0, false},     // resonance
    {35, ArtControlKind::Knob, 198, 64, 0, true},      // envelope 2 to cutoff
    {36, ArtControlKind::Knob, 198, 94, 0, true},      // LFO 2 to cutoff
    {37, ArtControlKind::Knob, 267, 34, 127, false},   // volume
    {38, ArtControlKind::Knob, 267, 64, 0, true},      // LFO 1 to amplitude
    {39, ArtControlKind::Knob, 267, 94, 0, true},      // oscillator mix
    {40, ArtControlKind::Knob, 228, 149, 64, false},   // delay time
    {41, ArtControlKind::Knob, 248, 149, 64, false},   // delay feedback
    {42, ArtControlKind::Knob, 268, 149, 0, false},    // delay level
}};

constexpr ArtRect controlRect(const ArtControl& c) {
    switch (c.kind) {
    case ArtControlKind::Button:
        return {c.x, c.y, 16, 8};
    case ArtControlKind::Led:
        return {c.x, c.y, 8, 8};
    case ArtControlKind::Knob:
        return {c.x, c.y, 16, 16};
    case ArtControlKind::Lcd:
        return {c.x, c.y, 24 * kLcdDigits, 32};
    }
    return {c.x, c.y, 0, 0};
}

constexpr std::optional<ArtControl> findArtControl(int id) {
    for (const ArtControl& c : kArtControls) {
        if (c.id == id) {
            return c;
        }
    }
    return std::nullopt;
}
