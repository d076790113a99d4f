#include "player/PointerPad.h"

namespace player {

namespace {

int clampedPixel(int v, int last) { return v < 0 ? 0 : (v > last ? last : v); }

// One axis: it gathers speed while a direction of it is held, and stops
// dead when none is. True when it moved.
bool stepAxis(bool less, bool more, std::int32_t& position, std::int32_t& speed) {
    if (!less && !more) {
        speed = 0;
        return false;
    }
    position += less ? -speed : speed;
    speed += PointerPad::kAcceleration;
    if (speed > PointerPad::kTopSpeed) speed = PointerPad::kTopSpeed;
    return true;
}

}  // namespace

void PointerPad::centre() { *this = PointerPad(); }

void PointerPad::follow(int pointerX, int pointerY) {
    pointerX_ = pointerX;
    pointerY_ = pointerY;
    if (pointerX != lastPointerX_ && pointerX != warpedX_) x_ = clampedPixel(pointerX, kRight) << 16;
    if (pointerY != lastPointerY_ && pointerY != warpedY_) y_ = clampedPixel(pointerY, kBottom) << 16;
    lastPointerX_ = pointerX;
    lastPointerY_ = pointerY;
}

std::optional<PointerPad::Warp> PointerPad::move(Directions held) {
    // The stored position stays on the screen, up to one past the last pixel.
    if ((x_ >> 16) < 0)
        x_ = 0;
    else if ((x_ >> 16) > kRight)
        x_ = kRight << 16;
    if ((y_ >> 16) < 0)
        y_ = 0;
    else if ((y_ >> 16) > kBottom)
        y_ = kBottom << 16;

    // Up before down and left before right, when both of an axis are held.
    const bool movedY = stepAxis(held.up, held.down, y_, speedY_);
    const bool movedX = stepAxis(held.left, held.right, x_, speedX_);
    if (!movedX && !movedY) return std::nullopt;
    warpedX_ = movedX ? x_ >> 16 : pointerX_;
    warpedY_ = movedY ? y_ >> 16 : pointerY_;
    return Warp{warpedX_, warpedY_};
}

}  // namespace player
