// The panel's own bitmap lettering: a 5-pixel-high proportional font for the
// control labels and a 7-pixel-high bold one for titles, both as pixel data.
#pragma once

#include "gui/art/ArtCanvas.h"

#include <cstdint>
#include <string_view>

namespace gui::art {

enum class LabelFace {
    Small,  // 5 rows, capitals, digits, "dB" and a few marks
    Title,  // 7 rows, capitals and digits
};

int labelHeight(LabelFace face);

// Width in pixels of `text`, one blank column between letters.
int labelWidth(std::string_view text, LabelFace face);

// Draws `text` with its top-left at (x, y) in `colour`. Each drawn pixel is
// also set to 1 in `mask` when one is given, so the layout can be checked.
// Characters the face lacks are drawn as a box so they cannot go unnoticed.
void drawLabel(ArtCanvas& target, ArtCanvas* mask, int x, int y, std::string_view text, LabelFace face,
               std::uint8_t colour);

// True when the face has a glyph for c.
bool labelHasGlyph(char c, LabelFace face);

}  // namespace gui::art
