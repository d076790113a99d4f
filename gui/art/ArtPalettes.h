// The three colour tables of the artwork, as the generator writes them.
#pragma once

#include <array>
#include <cstdint>

namespace gui::art {

struct ArtColour {
    std::uint8_t r, g, b;
    friend bool operator==(const ArtColour&, const ArtColour&) = default;
};

// Knob, button and LED colours: a grey ramp 0..15 (4 is the transparent key)
// and the LED reds 16 (lit) and 17 (dark).
const std::array<ArtColour, 18>& widgetColours();

// LCD colours: 0 display background, 1 a shade above it, 2 unlit segments,
// 3 lit segments.
const std::array<ArtColour, 4>& lcdColours();

// The background picture's 128 colours (see PanelFace.h for their roles).
std::array<ArtColour, 128> backgroundColours();

}  // namespace gui::art
