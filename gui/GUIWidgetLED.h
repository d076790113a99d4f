// An 8 x 8 indicator light: 0 off, any other value on. Never changed by the
// pointer; the panel program sets it.
#pragma once

#include "gui/GUIWidget.h"

namespace gui {

class GUIWidgetLED : public GUIWidget {
public:
    GUIWidgetLED(GUI* owner, int x, int y, int id, int value);

    int kind() const override;
    void draw(std::uint8_t* target) const override;
    int hitTest(int px, int py) const override;
};

}  // namespace gui
