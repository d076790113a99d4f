#include "gui/GUIWidget.h"

#include <cstdint>

#include "gui/GUI.h"
#include "gui/art/Artwork.h"

namespace {

// Truncation toward zero of a position that a damaged program file can put
// anywhere: NaN shows as 0 and the magnitude stops at 2^30, far outside every
// knob's range but clear of overflow when the bipolar offset is applied.
int truncatedPosition(float p) {
    constexpr float kLimit = 1073741824.0f;  // 2^30
    if (!(p == p)) return 0;
    if (p >= kLimit) return 1 << 30;
    if (p <= -kLimit) return -(1 << 30);
    return static_cast<int>(p);
}

// The position 0 .. 127 of e in minimum .. maximum, in the build's own
// arithmetic; a range of zero width has no positions and gives 0.
//
// Float: 127 (e - minimum) / (maximum - minimum) in single precision, with
// the difference and the span scaled by 1/16 first (exact, quotient unchanged).
[[maybe_unused]] int rangePosition(float e, float minimum, float maximum) {
    const float difference = (e - minimum) * 0.0625f;
    const float span = (maximum - minimum) * 0.0625f;
    if (span == 0.0f) return 0;
    return truncatedPosition(127.0f * difference / span);
}
// Q20: both differences formed through single precision, then their Q20
// quotient from the differences without their low 4 bits (the numerator
// raised to Q26, the divisor lowered to Q6), scaled by 127 and truncated
// through single precision.
// The integer steps run in 64 bits: the same results as 32-bit arithmetic
// wherever that does not overflow (every engine value in [-1, 1] and well
// beyond), and still defined for the values only a damaged file brings.
[[maybe_unused]] int rangePosition(Q20 e, Q20 minimum, Q20 maximum) {
    const float m = static_cast<float>(minimum);
    const std::int64_t d = Q20(static_cast<float>(e) - m).raw();
    const std::int64_t r = Q20(static_cast<float>(maximum) - m).raw();
    const std::int64_t divisor = (r / 16) >> 10;
    if (divisor == 0) return 0;
    const std::int64_t q = ((d / 16) * 1024) / divisor;
    return truncatedPosition(static_cast<float>(q * 127) * (1.0f / 1048576.0f));
}

}  // namespace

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
    value_ = static_cast<int>(v);
    if (owner_) owner_->widgetChanged(this);
    return value_;
}

void GUIWidget::setRange(Sample minimum, Sample maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

int GUIWidget::setFromSample(Sample e) {
    int v = rangePosition(e, minimum_, maximum_);
    // Bipolar: the middle of the range shows as 0 and maximum as 64.
    if (bipolar_) v -= 63;
    setValue(v);
    return v;
}

void GUIWidget::drawSprite(std::uint8_t* target, int offset, int w, int h, bool transparent) const {
    const std::uint8_t* source = spriteSheet + offset;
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
