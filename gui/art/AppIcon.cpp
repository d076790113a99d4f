#include "gui/art/AppIcon.h"

#include "gui/art/Artwork.h"

namespace gui::art {

namespace {

constexpr int kKnobSize = 16;
// The knob turned to about one o'clock: a turned knob reads as a knob, and
// its pointer stays clear of the shading on the lower right.
constexpr int kIconKnobFrame = 20;

}  // namespace

AppIconImage composeAppIcon(int size) {
    AppIconImage icon;
    if (size < kKnobSize) return icon;
    icon.size = size;
    icon.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);  // transparent
    const int scale = size / kKnobSize;
    const int origin = (size - scale * kKnobSize) / 2;
    const int frame = kKnobFrameOffset + kKnobSize * kKnobSize * kIconKnobFrame;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int col = (x - origin) / scale;
            const int row = (y - origin) / scale;
            if (x < origin || y < origin || col >= kKnobSize || row >= kKnobSize) continue;
            const std::uint8_t p = spriteSheet[frame + row * kSpriteSheetWidth + col];
            if (p == kSpriteTransparent) continue;
            // A sprite byte p is screen entry (p - 18) mod 256, and the widget
            // colours are the entries from kWidgetPaletteBase on.
            const int entry = (p + kSpritePaletteOffset + 256) % 256;
            const int colour = entry - kWidgetPaletteBase;
            if (colour < 0 || colour >= kWidgetColours) continue;
            std::uint8_t* out = &icon.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                            static_cast<std::size_t>(x)) * 4];
            out[0] = widgetPalette[3 * colour];
            out[1] = widgetPalette[3 * colour + 1];
            out[2] = widgetPalette[3 * colour + 2];
            out[3] = 255;
        }
    }
    return icon;
}

}  // namespace gui::art
