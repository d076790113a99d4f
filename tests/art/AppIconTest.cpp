// The desktop's icon: the knob as the screen shows it, sharp and centred at
// every size of the icon theme.
#include "gui/art/AppIcon.h"
#include "gui/art/ArtPreview.h"
#include "gui/art/Artwork.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

using gui::art::AppIconImage;
using gui::art::composeAppIcon;
using gui::art::kAppIconSizes;
using gui::art::kKnobFrameOffset;
using gui::art::kKnobFrames;
using gui::art::kSpritePaletteOffset;
using gui::art::kSpriteSheetWidth;
using gui::art::kSpriteTransparent;
using gui::art::previewPalette;
using gui::art::spriteSheet;
using gui::art::PaletteColour;
using gui::art::PngPalette;

namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Pixels lie row by row, four bytes each: in a 16-pixel icon, (3, 2) starts at (2 * 16 + 3) * 4 =
// 140. Nothing here checks bounds, so callers assert the icon's size first.
Rgba pixelAt(const AppIconImage& icon, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.size) + static_cast<std::size_t>(x)) * 4;
    return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

}  // namespace

// Compares the icon with each knob frame in turn and counts the frames that match in full, so the
// test does not depend on which frame the icon uses.
TEST(AppIcon, SmallestSizeIsOneKnobFrameInTheScreenColours) {
    const AppIconImage icon = composeAppIcon(16);
    ASSERT_EQ(icon.size, 16);
    const PngPalette screen = previewPalette();
    // Find the frame the icon shows: the one whose opaque pixels match it.
    int matches = 0;
    for (int frame = 0; frame < kKnobFrames; ++frame) {
        bool same = true;
        for (int y = 0; y < 16 && same; ++y) {
            for (int x = 0; x < 16 && same; ++x) {
                // A frame takes 256 bytes, 16 rows of 16, so frame 2 starts 512 bytes after the
                // first.
                const std::uint8_t p = spriteSheet[kKnobFrameOffset + 256 * frame + y * kSpriteSheetWidth + x];
                const Rgba got = pixelAt(icon, x, y);
                if (p == kSpriteTransparent) {
                    // Only alpha counts here; the colour under a transparent pixel is free.
                    same = got[3] == 0;
                } else {
                    // Sheet values are shifted to their place in the screen palette. Adding 256
                    // before the remainder keeps the index from going negative if the offset is
                    // below zero.
                    const PaletteColour c = screen[static_cast<std::size_t>((p + kSpritePaletteOffset + 256) % 256)];
                    same = got == Rgba{c.red, c.green, c.blue, 255};
                }
            }
        }
        matches += same ? 1 : 0;
    }
    // None means the icon altered the knob; two would mean that identical frames leave the choice
    // unclear.
    EXPECT_EQ(matches, 1) << "the 16-pixel icon is not exactly one knob frame as the screen shows it";
}

TEST(AppIcon, EverySizeIsTheKnobScaledByWholePixelsAndCentred) {
    const AppIconImage base = composeAppIcon(16);
    ASSERT_EQ(base.size, 16);
    for (const int size : kAppIconSizes) {
        const AppIconImage icon = composeAppIcon(size);
        ASSERT_EQ(icon.size, size);
        ASSERT_EQ(icon.rgba.size(), static_cast<std::size_t>(size * size * 4));
        // Whole division leaves a margin where 16 does not divide the size: 40 would give scale 2
        // and origin 4, with the knob on pixels 4 to 35.
        const int scale = size / 16;
        const int origin = (size - 16 * scale) / 2;
        int wrong = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const bool inside = x >= origin && y >= origin && x < origin + 16 * scale && y < origin + 16 * scale;
                // Each base pixel becomes a block of scale by scale: at size 40, x = 4 and x = 5
                // both read column 0. The margin must be zero in all four bytes, not just in
                // alpha.
                const Rgba want = inside ? pixelAt(base, (x - origin) / scale, (y - origin) / scale) : Rgba{0, 0, 0, 0};
                // The count rises only on a mismatch, and only the first one is described, so a
                // bad icon does not flood the log.
                if (pixelAt(icon, x, y) != want && wrong++ == 0) {
                    ADD_FAILURE() << "size " << size << ": pixel (" << x << ", " << y << ") is not the knob's";
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "size " << size;
    }
}

// 15 is the last size where the whole-number scale would be 0; the refusal shows as size 0 with no
// pixel bytes.
TEST(AppIcon, SizesBelowTheKnobGiveNoImage) {
    for (const int size : {0, 1, 15}) {
        EXPECT_EQ(composeAppIcon(size).size, 0) << size;
        EXPECT_TRUE(composeAppIcon(size).rgba.empty()) << size;
    }
}
