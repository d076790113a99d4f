// Painter for the panel's background picture: the face plate, the framed
// sections with their titles, the labels at every control and the LCD bezel.
#pragma once

#include "gui/art/ArtCanvas.h"
#include "gui/art/ArtPalettes.h"
#include "gui/art/LabelFont.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace gui::art {

// The background palette is made of ramps, dark to light; entries no ramp
// covers stay black and are not used.
struct PanelRamp {
    int first;   // first palette entry
    int count;
    ArtColour from, to;
};
std::span<const PanelRamp> panelRamps();

// Entry `step` (0 dark .. 15 light) of each ramp.
namespace panel_colour {
constexpr std::uint8_t face(int step) { return static_cast<std::uint8_t>(0 + step); }     // panel paint
constexpr std::uint8_t ink(int step) { return static_cast<std::uint8_t>(16 + step); }     // lettering
constexpr std::uint8_t accent(int step) { return static_cast<std::uint8_t>(32 + step); }  // title strips
constexpr std::uint8_t shadow(int step) { return static_cast<std::uint8_t>(48 + step); }  // bezel, grooves
constexpr std::uint8_t metal(int step) { return static_cast<std::uint8_t>(64 + step); }   // screws, trims
constexpr std::uint8_t glass(int step) { return static_cast<std::uint8_t>(80 + step); }   // LCD window, 0..1
}  // namespace panel_colour

struct PanelText {
    std::string text;
    LabelFace face;
};

struct PanelFace {
    ArtCanvas image{320, 240};     // palette entries 0..127
    ArtCanvas textMask{320, 240};  // 1 where a label, title or symbol pixel is
    std::vector<PanelText> texts;  // everything lettered on the panel
};

PanelFace paintPanelFace();

}  // namespace gui::art
