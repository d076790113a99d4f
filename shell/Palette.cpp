#include "shell/Palette.h"

#include <cstdint>

namespace shell {

namespace {

std::uint8_t scaled(std::uint8_t s, int level) {
    // 64 bits: any level a caller may pass stays clear of overflow.
    const std::int64_t v = std::int64_t{s} * level / kNormalBrightness;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

void scalePalette(const PaletteEntry* base, int level, PaletteEntry* shown) {
    for (int i = 0; i < kPaletteSize; ++i) {
        shown[i].r = scaled(base[i].r, level);
        shown[i].g = scaled(base[i].g, level);
        shown[i].b = scaled(base[i].b, level);
        shown[i].unused = 0;
    }
}

}  // namespace shell
