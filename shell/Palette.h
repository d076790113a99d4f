// The screen palette at a brightness level: 128 shows the panel's colours as
// they are, higher values brighten them (clipping at 255), lower values
// darken them, 0 is black.
#pragma once

#include "gui/PaletteEntry.h"

namespace shell {

using gui::PaletteEntry;

inline constexpr int kPaletteSize = 256;
inline constexpr int kNormalBrightness = 128;

// shown[i] = base[i] x level / 128 per component, truncated, at most 255;
// the unused bytes are 0.
void scalePalette(const PaletteEntry* base, int level, PaletteEntry* shown);

}  // namespace shell
