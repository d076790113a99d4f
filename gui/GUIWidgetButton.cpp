#include "gui/GUIWidgetButton.h"

#include "gui/art/Artwork.h"

namespace gui {

using art::kButtonPressedOffset;
using art::kButtonReleasedOffset;

namespace {
constexpr int kButtonWidth = 16;
constexpr int kButtonHeight = 8;
}  // namespace

GUIWidgetButton::GUIWidgetButton(GUI* owner, int x, int y, int id, int value)
    : GUIWidget(owner, x, y, KindButton, id, value) {}

int GUIWidgetButton::kind() const { return KindButton; }

void GUIWidgetButton::draw(std::uint8_t* target) const {
    // Button images are opaque: every pixel is written, even a transparent value.
    drawSprite(target, value_ ? kButtonPressedOffset : kButtonReleasedOffset, kButtonWidth, kButtonHeight, false);
}

int GUIWidgetButton::hitTest(int px, int py) const {
    // Both bounds are strict: with x_ = 10, px hits from 11 to 25, not at 10.
    return x_ < px && px < x_ + kButtonWidth && y_ < py && py < y_ + kButtonHeight;
}

}  // namespace gui
