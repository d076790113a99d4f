// Where the 320 x 240 panel sits on the program's screen (its window, or
// the whole display in full screen) and how large: every panel pixel a
// square of scale x scale screen pixels, the top left one at (left, top),
// with black around it where the screen is larger. The mapping between
// screen positions and panel pixels both ways, the factors a desktop gets
// and the scaling of the panel's pixels, without SDL.
#pragma once

#include <cstdint>

namespace shell {

class ScreenLayout {
public:
    static constexpr int kPanelWidth = 320;
    static constexpr int kPanelHeight = 240;
    // The factors --scale takes.
    static constexpr int kMinScale = 1;
    static constexpr int kMaxScale = 8;
    // What a window leaves of the desktop for the window manager's title bar
    // and borders and the desktop's own panels, so that the whole window
    // stays in view: 64 pixels of height (a title bar and one panel of
    // about 30 pixels each), 16 of width (two borders).
    static constexpr int kRoomWidth = 16;
    static constexpr int kRoomHeight = 64;

    // The panel as it is: 320 x 240 at 0, 0 of a screen of that size.
    ScreenLayout() = default;
    // A window that is the panel at scale.
    static ScreenLayout window(int scale);
    // The panel at the largest factor that fits a screen of that size,
    // centred (a screen smaller than the panel gets factor 1 at 0, 0).
    static ScreenLayout fullScreen(int screenWidth, int screenHeight);

    // The largest factor (at most kMaxScale) at which a window fits a
    // desktop of that size with the room above left over; 1 when even
    // that does not fit or the size is unknown (0).
    static int windowScaleFor(int desktopWidth, int desktopHeight);

    int scale() const { return scale_; }
    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return kPanelWidth * scale_; }
    int height() const { return kPanelHeight * scale_; }
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }
    // Scale 1 filling the screen: the panel may draw straight into it.
    bool isPanelAsItIs() const {
        return scale_ == 1 && left_ == 0 && top_ == 0 && screenWidth_ == kPanelWidth &&
               screenHeight_ == kPanelHeight;
    }

    // The panel pixel under a screen position (as SDL reports the mouse);
    // on a scaled or framed screen a position on the border or beyond goes
    // to the nearest edge pixel, as SDL keeps a window's pointer within the
    // window. The panel as it is takes every position as SDL reports it.
    int panelX(int screenX) const {
        return isPanelAsItIs() ? screenX : toPanel(screenX - left_, kPanelWidth);
    }
    int panelY(int screenY) const {
        return isPanelAsItIs() ? screenY : toPanel(screenY - top_, kPanelHeight);
    }
    // The screen position of a panel pixel's square, its centre, which
    // panelX and panelY take back to that pixel: where a warp of the
    // pointer to the pixel goes, so that the motion event the warp makes
    // maps to the pixel the note player warped to.
    int screenX(int panelX) const { return left_ + panelX * scale_ + scale_ / 2; }
    int screenY(int panelY) const { return top_ + panelY * scale_ + scale_ / 2; }

    // The panel's pixels (320 x 240, row pitch 320) onto the screen's
    // (row pitch pitch), every pixel a square of its palette index; the
    // border is left as it is.
    void scalePanel(const std::uint8_t* panel, std::uint8_t* screen, int pitch) const;

private:
    ScreenLayout(int scale, int left, int top, int screenWidth, int screenHeight)
        : scale_(scale), left_(left), top_(top), screenWidth_(screenWidth), screenHeight_(screenHeight) {}
    int toPanel(int offset, int size) const {
        if (offset < 0) return 0;
        const int pixel = offset / scale_;
        return pixel < size ? pixel : size - 1;
    }

    int scale_ = 1;
    int left_ = 0, top_ = 0;  // screen pixels
    int screenWidth_ = kPanelWidth, screenHeight_ = kPanelHeight;
};

}  // namespace shell
