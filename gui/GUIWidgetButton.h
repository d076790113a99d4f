// A 16 x 8 push-button: 0 released, any other value pressed. The panel
// presses and releases it; a release on it reports a click.
#pragma once

#include "gui/GUIWidget.h"

namespace gui {

class GUIWidgetButton : public GUIWidget {
public:
    GUIWidgetButton(GUI* owner, int x, int y, int id, int value);

    int kind() const override;
    void draw(std::uint8_t* target) const override;
    int hitTest(int px, int py) const override;
};

}  // namespace gui
