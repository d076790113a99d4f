/*
 * Shows a light as one of two 8 x 8 sprites, chosen by whether the stored value is zero, and tests
 * points against the same square.
 */
#include "gui/GUIWidgetLED.h"

#include "gui/art/Artwork.h"

namespace gui {

using art::kLedOffOffset;
using art::kLedOnOffset;

namespace {
constexpr int kLedSize = 8;
}  // namespace

GUIWidgetLED::GUIWidgetLED(GUI* owner, int x, int y, int id, int value)
    : GUIWidget(owner, x, y, KindLed, id, value) {}

int GUIWidgetLED::kind() const { return KindLed; }

void GUIWidgetLED::draw(std::uint8_t* target) const {
    drawSprite(target, value_ ? kLedOnOffset : kLedOffOffset, kLedSize, kLedSize, true);
}

int GUIWidgetLED::hitTest(int px, int py) const {
    // With x_ at 10, px hits from 11 to 17.
    return x_ < px && px < x_ + kLedSize && y_ < py && py < y_ + kLedSize;
}

}  // namespace gui
