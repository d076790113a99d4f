// The desktop's application icon, drawn from the panel artwork: one knob of
// the sprite sheet, as the screen shows it, on a transparent square. Its
// pixels stay sharp at every size (each one a whole block of the icon), as
// the programs show the panel scaled by whole factors.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace gui::art {

// The hicolor theme's usual sizes, in pixels.
inline constexpr std::array<int, 8> kAppIconSizes{16, 22, 24, 32, 48, 64, 128, 256};

struct AppIconImage {
    int size = 0;                    // width and height
    std::vector<std::uint8_t> rgba;  // size x size pixels, row by row, 4 bytes each
};

// The icon at size x size pixels: the knob scaled by the largest whole factor
// that fits (size / 16) and centred. Sizes below the knob's 16 pixels give an
// empty image.
AppIconImage composeAppIcon(int size);

}  // namespace gui::art
