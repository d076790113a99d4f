// Where a control of the panel's table sits, as the artwork sees it: the
// background is laid out around these rectangles and the preview draws the
// controls' sprites into them.
#pragma once

#include "controls/PanelControls.h"

namespace gui::art {

using controls::ControlKind;
using controls::kLcdDigits;
using controls::PanelControl;

struct ArtRect {
    int x, y, w, h;
};

// The control's sprite, or the LCD's digit cells, at its place on the panel.
constexpr ArtRect controlRect(const PanelControl& c) {
    switch (c.kind) {
    case ControlKind::Button:
        return {c.x, c.y, 16, 8};
    case ControlKind::Led:
        return {c.x, c.y, 8, 8};
    case ControlKind::Knob:
        return {c.x, c.y, 16, 16};
    case ControlKind::Lcd:
        return {c.x, c.y, 24 * kLcdDigits, 32};
    }
    return {c.x, c.y, 0, 0};
}

}  // namespace gui::art
