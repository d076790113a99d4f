/*
 * Supplies the artwork's colours from two sources. The widget and LCD tables are constants handed
 * out by reference, while the background table is worked out anew on each call from the ramps of
 * the panel face.
 */
#include "gui/art/ArtPalettes.h"

#include "gui/art/PanelFace.h"

namespace gui::art {

const std::array<ArtColour, 18>& widgetColours() {
    // The sprite sheet's colours are shared with the widget code's palette
    // layout and must be exactly these.
    static constexpr std::array<ArtColour, 18> kColours{{
        {0, 0, 0},       {21, 21, 22},    {56, 56, 55},    {112, 112, 111}, {8, 255, 0},     {158, 158, 154},
        {173, 173, 165}, {173, 173, 173}, {177, 177, 177}, {186, 186, 183}, {198, 198, 193}, {206, 206, 198},
        {206, 206, 206}, {214, 214, 216}, {234, 234, 232}, {251, 251, 255}, {255, 128, 128}, {128, 0, 0},
    }};
    return kColours;
}

const std::array<ArtColour, 4>& lcdColours() {
    static constexpr std::array<ArtColour, 4> kColours{{{66, 0, 0}, {74, 0, 0}, {99, 0, 0}, {255, 66, 66}}};
    return kColours;
}

std::array<ArtColour, 128> backgroundColours() {
    // Entries that no ramp covers stay black.
    std::array<ArtColour, 128> colours{};
    for (const PanelRamp& ramp : panelRamps()) {
        for (int i = 0; i < ramp.count; ++i) {
            // Linear blend from the ramp's first to its last colour, rounded.
            const auto blend = [&](std::uint8_t from, std::uint8_t to) {
                // A ramp of one colour would otherwise divide by zero; with span 1 it yields its
                // first colour.
                const int span = ramp.count > 1 ? ramp.count - 1 : 1;
                // From 10 to 20 in four steps, span is 3 and the results are 10, 13, 17 and 20.
                return static_cast<std::uint8_t>((from * (span - i) + to * i + span / 2) / span);
            };
            // Each ramp must stay within 0 .. 127, because this index is not checked.
            colours[static_cast<std::size_t>(ramp.first + i)] = {blend(ramp.from.r, ramp.to.r),
                                                                 blend(ramp.from.g, ramp.to.g),
                                                                 blend(ramp.from.b, ramp.to.b)};
        }
    }
    return colours;
}

}  // namespace gui::art
