// The direction pad as a pointing device: a position and a speed per axis in
// 16.16 fixed point, a speed that grows for every pass a direction is held,
// and the warp that puts the screen's pointer where the pad has moved it. A
// mouse or touchscreen may move the same pointer; the pad then goes on from
// there. It knows nothing of the platform: the note player reads the pointer
// and performs the warps.
#pragma once

#include <cstdint>
#include <optional>

namespace player {

class PointerPad {
public:
    // 16.16 fixed point, pixels per pass.
    static constexpr std::int32_t kAcceleration = 0x1800;  // 0.09375 px per pass, each pass held
    static constexpr std::int32_t kTopSpeed = 0x29000;     // 2.5625 px per pass, after 28 passes held
    // One past the last pixel: the stored position may rest there.
    static constexpr int kRight = 320;
    static constexpr int kBottom = 240;
    static constexpr int kCentreX = 160, kCentreY = 120;

    // The directions held this pass; a diagonal button holds two of them.
    struct Directions {
        bool up = false, down = false, left = false, right = false;
    };
    // Where the screen's pointer is to go, in pixels.
    struct Warp {
        int x, y;
        friend bool operator==(const Warp&, const Warp&) = default;
    };

    // Centred and still, with the screen's pointer taken to be there.
    void centre();

    // The screen's pointer as the platform reports it at the start of the
    // pass's movement. When something else (a mouse) moved it since the
    // last pass, the pad takes that position over, with the fraction gone;
    // the arrival of the pad's own warp is no such move, so the fraction it
    // has gathered is kept.
    void follow(int pointerX, int pointerY);

    // One pass of movement with `held`. The first pass of a press does not
    // move: the speed starts at 0. Returns the warp when a direction of
    // either axis is held (on the first pass too, to where the pointer is);
    // an axis with none held keeps the pointer where the platform reported
    // it, so a mouse is never pulled back to where the pad last left it.
    std::optional<Warp> move(Directions held);

    std::int32_t x() const { return x_; }  // 16.16 fixed point
    std::int32_t y() const { return y_; }
    std::int32_t speedX() const { return speedX_; }  // 16.16, pixels per pass
    std::int32_t speedY() const { return speedY_; }

private:
    std::int32_t x_ = kCentreX << 16;
    std::int32_t y_ = kCentreY << 16;
    std::int32_t speedX_ = 0;
    std::int32_t speedY_ = 0;
    int pointerX_ = kCentreX, pointerY_ = kCentreY;          // as the platform reported it, this pass
    int lastPointerX_ = kCentreX, lastPointerY_ = kCentreY;  // ... and the pass before
    int warpedX_ = kCentreX, warpedY_ = kCentreY;            // where the pad last put it
};

}  // namespace player
