// The screen palette at a brightness level.
#include <gtest/gtest.h>

#include "shell/Palette.h"

using gui::PaletteEntry;
using shell::kPaletteSize;
using shell::scalePalette;

namespace {

struct BrightnessCase {
    int level;
    int base;
    int shown;
};

TEST(Brightness, ScalesEveryComponentAndClipsAt255) {
    const BrightnessCase cases[] = {
        {128, 0, 0},     {128, 201, 201}, {128, 255, 255},  // unchanged
        {256, 200, 255}, {256, 100, 200}, {256, 127, 254}, {256, 128, 255},  // doubled, clipped
        {64, 201, 100},  {64, 1, 0},      {64, 255, 127},  // halved, rounded down
        {0, 255, 0},     {129, 255, 255}, {127, 255, 253},
    };
    for (const BrightnessCase& c : cases) {
        PaletteEntry base[kPaletteSize];
        for (int i = 0; i < kPaletteSize; ++i) base[i] = {0, 0, 0, 0x77};
        // Each component on its own entry, so that a mix-up of r, g and b shows.
        base[3] = {static_cast<std::uint8_t>(c.base), 0, 0, 0x77};
        base[130] = {0, static_cast<std::uint8_t>(c.base), 0, 0x77};
        base[255] = {0, 0, static_cast<std::uint8_t>(c.base), 0x77};
        PaletteEntry shown[kPaletteSize];
        scalePalette(base, c.level, shown);
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", component " << c.base);
        EXPECT_EQ(shown[3].r, c.shown);
        EXPECT_EQ(shown[130].g, c.shown);
        EXPECT_EQ(shown[255].b, c.shown);
        EXPECT_EQ(shown[3].g + shown[3].b + shown[130].r + shown[255].g, 0);
        for (const PaletteEntry& e : shown) EXPECT_EQ(e.unused, 0);
    }
}

}  // namespace
