// One screen palette entry, laid out as the display library's colour record
// so an array of 256 of them can be handed to the screen as it is.
#pragma once

#include <cstdint>

namespace gui {

struct PaletteEntry {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;
    std::uint8_t unused;  // padding of the display's colour record; never written by the panel
};

static_assert(sizeof(PaletteEntry) == 4, "a palette entry is r, g, b and one unused byte");

}  // namespace gui
