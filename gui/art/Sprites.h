// Painters for the widget images of the sprite sheet (knob frames, button,
// LEDs, arrow pointer) and the sheet that packs them.
#pragma once

#include "gui/art/ArtCanvas.h"

#include <cstdint>

namespace gui::art {

// Colour numbers of the widget palette as the sprite sheet stores them:
// 0..15 a grey ramp from black to white (4 is the transparent key, never
// shown), 16 and 17 the LED reds.
namespace widget_colour {
inline constexpr std::uint8_t kBlack = 0;
inline constexpr std::uint8_t kTransparent = 4;
inline constexpr std::uint8_t kWhite = 15;
inline constexpr std::uint8_t kLightRed = 16;
inline constexpr std::uint8_t kDarkRed = 17;

// The grey ramp without the transparent key: grey(0) is black, grey(14) white.
std::uint8_t grey(int step);
}  // namespace widget_colour

// Direction of knob frame f's indicator in degrees clockwise from straight up.
double knobFrameAngle(int frame);

ArtCanvas paintKnobFrame(int frame);      // 16 x 16
ArtCanvas paintButton(bool pressed);      // 16 x 8
ArtCanvas paintLed(bool on);              // 8 x 8
ArtCanvas paintPointer();                 // 16 x 16

// True for the pixels of an 8 x 8 LED image that belong to the diamond.
bool ledDiamondContains(int col, int row);

// The whole 16 x 552 sheet in the layout the widgets read.
ArtCanvas paintSpriteSheet();

}  // namespace gui::art
