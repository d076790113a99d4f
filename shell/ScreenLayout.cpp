/*
 * Picks a whole-number scale and centring offsets for the panel, then paints by them: the static
 * functions build the layout, and scalePanel reads it without changing it.
 */
#include "shell/ScreenLayout.h"

#include <algorithm>
#include <cstring>

namespace shell {

ScreenLayout ScreenLayout::window(int scale) {
    scale = std::clamp(scale, kMinScale, kMaxScale);
    return ScreenLayout(scale, 0, 0, kPanelWidth * scale, kPanelHeight * scale);
}

ScreenLayout ScreenLayout::fullScreen(int screenWidth, int screenHeight) {
    // Integer division rounds down and the tighter direction wins: 1366 x 768 gives min(4, 3) = 3,
    // so left is 203 and top 24.
    const int scale = std::clamp(std::min(screenWidth / kPanelWidth, screenHeight / kPanelHeight), 1, kMaxScale);
    const int left = std::max(0, (screenWidth - kPanelWidth * scale) / 2);
    const int top = std::max(0, (screenHeight - kPanelHeight * scale) / 2);
    return ScreenLayout(scale, left, top, std::max(screenWidth, kPanelWidth), std::max(screenHeight, kPanelHeight));
}

int ScreenLayout::windowScaleFor(int desktopWidth, int desktopHeight) {
    // A size of 0 goes negative here, and the clamp below lifts the result to 1.
    const int across = (desktopWidth - kRoomWidth) / kPanelWidth;
    const int down = (desktopHeight - kRoomHeight) / kPanelHeight;
    return std::clamp(std::min(across, down), kMinScale, kMaxScale);
}

void ScreenLayout::scalePanel(const std::uint8_t* panel, std::uint8_t* screen, int pitch) const {
    const int width = kPanelWidth * scale_;
    for (int y = 0; y < kPanelHeight; ++y) {
        std::uint8_t* first = screen + (top_ + y * scale_) * pitch + left_;
        const std::uint8_t* row = panel + y * kPanelWidth;
        // One screen row of the panel row, then its copies below it.
        for (int x = 0; x < kPanelWidth; ++x) std::memset(first + x * scale_, row[x], static_cast<std::size_t>(scale_));
        // Copies only the panel's width, so border and pitch padding stay untouched; at scale 1
        // nothing is copied.
        for (int copy = 1; copy < scale_; ++copy) std::memcpy(first + copy * pitch, first, static_cast<std::size_t>(width));
    }
}

}  // namespace shell
