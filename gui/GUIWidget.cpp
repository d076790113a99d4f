/*
 * Holds what the panel controls share: a position, a value, a range and sprite drawing. A user's
 * turn enters through change, which clamps the value and tells the owner; an engine value enters
 * through setFromSample and the virtual setValue, which makes no such report. Drawing ends in
 * drawSprite, which writes palette bytes straight into the panel's buffer.
 */
#include "gui/GUIWidget.h"

#include <cstdint>

#include "gui/GUI.h"
#include "fixed/RangePosition.h"
#include "gui/art/Artwork.h"

namespace gui {

using art::kSpritePaletteOffset;
using art::kSpriteSheetWidth;
using art::kSpriteTransparent;
using art::spriteSheet;
using fixed::kMinusOne;
using fixed::kOne;

GUIWidget::GUIWidget(GUI* owner, int x, int y, int kindCode, int id, int value)
    : x_(x),
      y_(y),
      width_(0),
      height_(0),
      minimum_(kMinusOne),
      maximum_(kOne),
      kindCode_(kindCode),
      id_(id),
      value_(value),
      bipolar_(0),
      owner_(owner) {}

int GUIWidget::value() const { return value_; }

void GUIWidget::setValue(int v) { value_ = v; }

int GUIWidget::kind() const { return -1; }

void GUIWidget::draw(std::uint8_t*) const {}

int GUIWidget::hitTest(int, int) const { return 0; }

int GUIWidget::change(int delta) {
    // Summed in 64 bits: setValue accepts any integer, so the sum may leave int.
    std::int64_t v = std::int64_t{value_} + delta;
    const int low = bipolar_ ? -64 : 0;
    const int high = bipolar_ ? 63 : 127;
    if (v > high) v = high;
    if (v < low) v = low;
    // Stored directly, not through the virtual setValue, and before the report, so the owner
    // already finds the new value. At 120, a delta of 10 gives 130 and is stored as 127.
    value_ = static_cast<int>(v);
    if (owner_) owner_->widgetChanged(this);
    return value_;
}

void GUIWidget::setRange(Sample minimum, Sample maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

int GUIWidget::setFromSample(Sample e) {
    const int v = fixed::knobPosition(e, minimum_, maximum_, bipolar_ != 0);
    // The virtual call lets a display rebuild its cells along with the number.
    setValue(v);
    return v;
}

void GUIWidget::drawSprite(std::uint8_t* target, int offset, int w, int h, bool transparent) const {
    const std::uint8_t* source = spriteSheet + offset;
    // With x_ 5 and y_ 2 this is byte 645; the whole image must fit in the target.
    std::uint8_t* row = target + y_ * kTargetPitch + x_;
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const std::uint8_t p = source[i];
            if (transparent && p == kSpriteTransparent) continue;
            // Sheet value p is palette entry (p - 18) mod 256: 0 .. 17 are 238 .. 255.
            row[i] = static_cast<std::uint8_t>(p + kSpritePaletteOffset);
        }
        source += kSpriteSheetWidth;
        row += kTargetPitch;
    }
}

}  // namespace gui
