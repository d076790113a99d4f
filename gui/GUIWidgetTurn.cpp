#include "gui/GUIWidgetTurn.h"

#include <cstdint>

#include "gui/art/Artwork.h"

namespace gui {

using art::kKnobFrameOffset;
using art::kKnobFrames;
using art::kSpriteSheetWidth;

namespace {
constexpr int kKnobSize = 16;
constexpr int kKnobFrameBytes = kKnobSize * kSpriteSheetWidth;
}  // namespace

GUIWidgetTurn::GUIWidgetTurn(GUI* owner, int x, int y, int id, int value)
    : GUIWidget(owner, x, y, KindTurn, id, value) {}

int GUIWidgetTurn::kind() const { return KindTurn; }

int GUIWidgetTurn::frame() const {
    // Four values a frame; a unipolar knob needs 7 to leave frame 0 and only
    // 127 reaches frame 31, a bipolar one shows frame 15 from -4 to 2.
    // In 64 bits because setValue accepts any integer.
    const std::int64_t q = (std::int64_t{value_} + 1) / 4;
    std::int64_t f = bipolar_ ? q + 15 : q - 1;
    if (f < 0) f = 0;
    if (f > kKnobFrames - 1) f = kKnobFrames - 1;
    return static_cast<int>(f);
}

void GUIWidgetTurn::draw(std::uint8_t* target) const {
    drawSprite(target, kKnobFrameOffset + kKnobFrameBytes * frame(), kKnobSize, kKnobSize, true);
}

int GUIWidgetTurn::hitTest(int px, int py) const {
    // Strict on all sides: the left column and top row do not count.
    return x_ < px && px < x_ + kKnobSize && y_ < py && py < y_ + kKnobSize;
}

}  // namespace gui
