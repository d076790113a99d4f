// A 16 x 16 knob: 0 .. 127, or -64 .. 63 when bipolar, shown as one of 32
// frames of the sprite sheet.
#pragma once

#include "gui/GUIWidget.h"

namespace gui {

class GUIWidgetTurn : public GUIWidget {
public:
    GUIWidgetTurn(GUI* owner, int x, int y, int id, int value);

    int kind() const override;
    void draw(std::uint8_t* target) const override;
    int hitTest(int px, int py) const override;

    // The frame 0 .. 31 that draw shows for the current value.
    int frame() const;
};

}  // namespace gui
