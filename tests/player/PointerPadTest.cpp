// The direction pad's pointer on its own: the speed it gathers, where it
// stops, the warps it asks for and how it takes over a mouse's moves, in
// the exact 16.16 values.
#include <cstdint>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include "player/PointerPad.h"

namespace player {

// A failed expectation shows the warp's pixels.
void PrintTo(const PointerPad::Warp& w, std::ostream* os) { *os << "warp to " << w.x << ", " << w.y; }

}  // namespace player

namespace {

using player::PointerPad;
using Warp = PointerPad::Warp;

constexpr std::int32_t kOne = 1 << 16;  // one pixel in 16.16
constexpr std::int32_t kCentreX = PointerPad::kCentreX * kOne, kCentreY = PointerPad::kCentreY * kOne;

PointerPad::Directions right() { return {.right = true}; }
PointerPad::Directions none() { return {}; }

// The pad held in `d` for n passes, the platform reporting each warp back
// (as SDL does) before the next pass.
std::optional<Warp> hold(PointerPad& pad, PointerPad::Directions d, int n) {
    std::optional<Warp> warp;
    for (int i = 0; i < n; ++i) {
        warp = pad.move(d);
        if (warp) pad.follow(warp->x, warp->y);
    }
    return warp;
}

TEST(PointerPadTest, SpeedGrowsEachPassHeldUpToTheTopSpeed) {
    struct Case {
        int passes;
        std::int32_t x;      // after them
        std::int32_t speed;  // for the next pass
        int warpX;
    };
    // Pass k moves by (k - 1) x 0x1800 until the speed reaches 0x29000.
    const Case cases[] = {
        {1, kCentreX, 0x1800, 160},                     // the first pass does not move
        {2, kCentreX + 0x1800, 0x3000, 160},            // 0.09375 px
        {11, kCentreX + 55 * 0x1800, 11 * 0x1800, 165},  // 5.15625 px
        {27, kCentreX + 351 * 0x1800, 27 * 0x1800, 192},
        {28, kCentreX + 378 * 0x1800, PointerPad::kTopSpeed, 195},  // 28 x 0x1800 would pass it
        {29, kCentreX + 378 * 0x1800 + PointerPad::kTopSpeed, PointerPad::kTopSpeed, 198},
        {40, kCentreX + 378 * 0x1800 + 12 * PointerPad::kTopSpeed, PointerPad::kTopSpeed, 226},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.passes);
        PointerPad pad;
        const std::optional<Warp> warp = hold(pad, right(), c.passes);
        EXPECT_EQ(pad.x(), c.x);
        EXPECT_EQ(pad.speedX(), c.speed);
        EXPECT_EQ(pad.y(), kCentreY) << "the other axis moved";
        EXPECT_EQ(pad.speedY(), 0);
        EXPECT_EQ(warp, (Warp{c.warpX, 120}));
    }
}

TEST(PointerPadTest, DirectionsMoveTheirAxesAndTheEarlierOfAPairWins) {
    struct Case {
        const char* name;
        PointerPad::Directions held;
        int dx, dy;  // the sign of the move on each axis
    };
    const Case cases[] = {
        {"up", {.up = true}, 0, -1},
        {"down", {.down = true}, 0, 1},
        {"left", {.left = true}, -1, 0},
        {"right", {.right = true}, 1, 0},
        {"up and right, a diagonal", {.up = true, .right = true}, 1, -1},
        {"down and left", {.down = true, .left = true}, -1, 1},
        {"up and down: up", {.up = true, .down = true}, 0, -1},
        {"left and right: left", {.left = true, .right = true}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerPad pad;
        hold(pad, c.held, 10);
        // Ten passes: 45 x 0x1800, 4.21875 px.
        EXPECT_EQ(pad.x(), kCentreX + c.dx * 45 * 0x1800);
        EXPECT_EQ(pad.y(), kCentreY + c.dy * 45 * 0x1800);
        EXPECT_EQ(pad.speedX(), c.dx != 0 ? 10 * 0x1800 : 0);
        EXPECT_EQ(pad.speedY(), c.dy != 0 ? 10 * 0x1800 : 0);
    }
}

TEST(PointerPadTest, LettingGoStopsDeadAndAsksForNoWarp) {
    PointerPad pad;
    hold(pad, right(), 20);
    const std::int32_t x = pad.x();
    EXPECT_EQ(pad.move(none()), std::nullopt);
    EXPECT_EQ(pad.speedX(), 0);
    EXPECT_EQ(pad.x(), x);
    // Pressed again, it starts from rest: its first pass does not move.
    EXPECT_EQ(pad.move(right()), (Warp{x >> 16, 120}));
    EXPECT_EQ(pad.x(), x);
}

TEST(PointerPadTest, TheStoredPositionComesBackToTheScreenBeforeEachMove) {
    // At an edge the pad may step one speed past it; the next pass puts it
    // back on the edge (one past the last pixel at right and bottom) first.
    struct Case {
        const char* name;
        int fromX, fromY;
        PointerPad::Directions held;
        Warp warp;  // asked on every pass past the first at top speed
    };
    const Case cases[] = {
        {"left edge", 0, 120, {.left = true}, {-3, 120}},  // 2.5625 px past it
        {"top edge", 160, 0, {.up = true}, {160, -3}},
        {"right edge", 320, 120, {.right = true}, {322, 120}},
        {"bottom edge", 160, 240, {.down = true}, {160, 242}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointerPad pad;
        pad.follow(c.fromX, c.fromY);
        hold(pad, c.held, 40);  // at top speed by now
        for (int i = 0; i < 5; ++i) {
            // The platform keeps the pointer inside; the pad is not told.
            EXPECT_EQ(pad.move(c.held), c.warp) << "pass " << i;
        }
        EXPECT_LE(pad.x(), 320 * kOne + PointerPad::kTopSpeed);
        EXPECT_GE(pad.x(), -PointerPad::kTopSpeed);
        EXPECT_LE(pad.y(), 240 * kOne + PointerPad::kTopSpeed);
        EXPECT_GE(pad.y(), -PointerPad::kTopSpeed);
    }
}

TEST(PointerPadTest, AMouseMoveIsTakenOverButThePadsOwnWarpKeepsItsFraction) {
    PointerPad pad;
    hold(pad, right(), 12);  // the warps come back through follow
    const std::int32_t x = pad.x();
    ASSERT_NE(x & 0xFFFF, 0) << "no fraction to keep";
    pad.follow(x >> 16, 120);  // the last warp arriving once more
    EXPECT_EQ(pad.x(), x);

    pad.follow(42, 51);  // a mouse
    EXPECT_EQ(pad.x(), 42 * kOne);
    EXPECT_EQ(pad.y(), 51 * kOne);
    EXPECT_EQ(pad.speedX(), 12 * 0x1800) << "a mouse does not stop the pad";

    pad.follow(400, -7);  // off the screen, as a report may be: kept to its bounds
    EXPECT_EQ(pad.x(), 320 * kOne);
    EXPECT_EQ(pad.y(), 0);
}

TEST(PointerPadTest, AnAxisNotHeldWarpsToWhereThePlatformHasThePointer) {
    // The pad moves down, but its warps are not reported back (a platform
    // that has not yet delivered them, or a mouse holding the pointer):
    // moving only right then warps y to where the platform has it, not to
    // where the pad does.
    PointerPad pad;
    for (int i = 0; i < 20; ++i) pad.move({.down = true});
    ASSERT_GT(pad.y() >> 16, 120);
    EXPECT_EQ(pad.move(right()), (Warp{160, 120}));

    // The centre puts everything back, the pointer taken to be there.
    pad.centre();
    EXPECT_EQ(pad.x(), kCentreX);
    EXPECT_EQ(pad.y(), kCentreY);
    EXPECT_EQ(pad.speedX(), 0);
    EXPECT_EQ(pad.speedY(), 0);
    EXPECT_EQ(pad.move({.up = true}), (Warp{160, 120}));
}

}  // namespace
