// Where the panel goes on a desktop's screen: the window's factor for a
// desktop's size, the full screen's factor and frame, positions mapped
// between screen and panel both ways, and the panel's pixels scaled.
#include "shell/ScreenLayout.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using shell::ScreenLayout;

TEST(ScreenLayout, AWindowTakesTheLargestFactorThatLeavesRoomOnTheDesktop) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {
        {1920, 1080, 4},  // 1280 x 960: 120 rows left
        {1920, 1200, 4},
        {2560, 1440, 5},  // 6 would fill all 1440 rows, title bar and all
        {3840, 2160, 8},  // 8 at most
        {7680, 4320, 8},
        {1366, 768, 2},   // 3 would be 720 of 768 rows
        {1280, 1024, 3},  // 4 would be as wide as the desktop, borders outside
        {1600, 900, 3},
        {640, 480, 1},
        {320, 240, 1},    // even 1 does not fit with room: 1 all the same
        {0, 0, 1},        // a driver that does not know its desktop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const int scale = ScreenLayout::windowScaleFor(c.width, c.height);
        EXPECT_EQ(scale, c.scale);
        if (c.width >= 320 + ScreenLayout::kRoomWidth && c.height >= 240 + ScreenLayout::kRoomHeight) {
            EXPECT_LE(320 * scale + ScreenLayout::kRoomWidth, c.width);
            EXPECT_LE(240 * scale + ScreenLayout::kRoomHeight, c.height);
        }
    }
}

TEST(ScreenLayout, AFullScreenCentresThePanelAtAWholeFactorOnBlack) {
    struct Case {
        int width, height, scale, left, top;
    };
    const Case cases[] = {
        {1920, 1080, 4, 320, 60}, {1600, 1000, 4, 160, 20}, {1024, 768, 3, 32, 24},
        {960, 720, 3, 0, 0},      {641, 481, 2, 0, 0},      {320, 240, 1, 0, 0},
        {3840, 2160, 8, 640, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const ScreenLayout layout = ScreenLayout::fullScreen(c.width, c.height);
        EXPECT_EQ(layout.scale(), c.scale);
        EXPECT_EQ(layout.left(), c.left);
        EXPECT_EQ(layout.top(), c.top);
        EXPECT_EQ(layout.screenWidth(), c.width);
        EXPECT_EQ(layout.width(), 320 * c.scale);
    }
    EXPECT_TRUE(ScreenLayout::fullScreen(320, 240).isPanelAsItIs());
    EXPECT_TRUE(ScreenLayout::window(1).isPanelAsItIs());
    EXPECT_FALSE(ScreenLayout::fullScreen(400, 300).isPanelAsItIs()) << "a border to draw";
    EXPECT_EQ(ScreenLayout::window(3).screenWidth(), 960);
    EXPECT_EQ(ScreenLayout::window(3).screenHeight(), 720);
}

// The note player knows its own warps by their panel coordinates: a warp
// to a pixel must come back as that pixel, on every layout.
TEST(ScreenLayout, AWarpToAPanelPixelMapsBackToThatPixel) {
    std::vector<ScreenLayout> layouts;
    for (int scale = 1; scale <= 8; ++scale) layouts.push_back(ScreenLayout::window(scale));
    layouts.push_back(ScreenLayout::fullScreen(1920, 1080));
    layouts.push_back(ScreenLayout::fullScreen(1366, 768));
    layouts.push_back(ScreenLayout::fullScreen(333, 250));
    for (const ScreenLayout& layout : layouts) {
        SCOPED_TRACE("scale " + std::to_string(layout.scale()) + " at " + std::to_string(layout.left()) + ", " +
                     std::to_string(layout.top()));
        for (int x = 0; x < 320; ++x) ASSERT_EQ(layout.panelX(layout.screenX(x)), x);
        for (int y = 0; y < 240; ++y) ASSERT_EQ(layout.panelY(layout.screenY(y)), y);
        // Every screen pixel of a square is the square's panel pixel.
        for (int offset = 0; offset < layout.scale(); ++offset) {
            EXPECT_EQ(layout.panelX(layout.left() + 17 * layout.scale() + offset), 17);
            EXPECT_EQ(layout.panelY(layout.top() + 239 * layout.scale() + offset), 239);
        }
    }
}

TEST(ScreenLayout, PositionsOnTheBorderGoToTheNearestEdgePixel) {
    const ScreenLayout full = ScreenLayout::fullScreen(1920, 1080);  // 1280 x 960 at 320, 60
    EXPECT_EQ(full.panelX(0), 0);
    EXPECT_EQ(full.panelX(319), 0);
    EXPECT_EQ(full.panelX(320), 0);
    EXPECT_EQ(full.panelX(323), 0);
    EXPECT_EQ(full.panelX(324), 1);
    EXPECT_EQ(full.panelX(1599), 319);
    EXPECT_EQ(full.panelX(1600), 319);
    EXPECT_EQ(full.panelX(1919), 319);
    EXPECT_EQ(full.panelY(59), 0);
    EXPECT_EQ(full.panelY(1079), 239);
    // The panel as it is passes SDL's positions on as they are.
    const ScreenLayout asItIs;
    EXPECT_EQ(asItIs.panelX(400), 400);
    EXPECT_EQ(asItIs.panelY(65535), 65535);
}

TEST(ScreenLayout, EveryScreenPixelOfThePanelIsASquareOfItsPanelPixelAndTheBorderStays) {
    std::vector<std::uint8_t> panel(320 * 240);
    for (int i = 0; i < 320 * 240; ++i) panel[i] = static_cast<std::uint8_t>((i * 7 + i / 320) % 251);
    struct Case {
        ScreenLayout layout;
        int pitch;
    };
    const Case cases[] = {
        {ScreenLayout::window(1), 320},
        {ScreenLayout::window(3), 960},
        {ScreenLayout::window(2), 648},  // a pitch wider than the rows
        {ScreenLayout::fullScreen(1024, 768), 1024},
    };
    constexpr std::uint8_t kBorder = 0xEE;  // no panel pixel has it
    for (const Case& c : cases) {
        const ScreenLayout& l = c.layout;
        SCOPED_TRACE("scale " + std::to_string(l.scale()) + ", pitch " + std::to_string(c.pitch));
        std::vector<std::uint8_t> screen(static_cast<std::size_t>(c.pitch) * l.screenHeight(), kBorder);
        l.scalePanel(panel.data(), screen.data(), c.pitch);
        int wrong = 0;
        for (int y = 0; y < l.screenHeight(); ++y)
            for (int x = 0; x < c.pitch; ++x) {
                const bool inside = x >= l.left() && x < l.left() + l.width() && y >= l.top() && y < l.top() + l.height();
                const std::uint8_t expected =
                    inside ? panel[((y - l.top()) / l.scale()) * 320 + (x - l.left()) / l.scale()] : kBorder;
                wrong += screen[static_cast<std::size_t>(y) * c.pitch + x] != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
