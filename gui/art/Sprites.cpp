#include "gui/art/Sprites.h"

#include "gui/art/Artwork.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace gui::art {

namespace widget_colour {
std::uint8_t grey(int step) {
    static constexpr std::array<std::uint8_t, 15> kRamp{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    if (step < 0) {
        step = 0;
    }
    if (step > 14) {
        step = 14;
    }
    return kRamp[static_cast<std::size_t>(step)];
}
}  // namespace widget_colour

namespace {

constexpr double kPi = 3.14159265358979323846;

// Knob geometry in pixel units, measured from the frame's centre (8, 8),
// which lies on the corner between the four middle pixels.
constexpr double kKnobCentre = 8.0;
constexpr double kKnobRadius = 7.95;       // just inside the frame, so every edge is touched
constexpr double kCapRadius = 5.2;         // flat top; the skirt lies between it and the rim
constexpr double kIndicatorLength = 6.0;   // stops short of the rim so frames 15/16 stay in one column
constexpr double kIndicatorStart = 0.3;
constexpr double kIndicatorEdge = 0.9;

bool insideKnob(int col, int row) {
    const double dx = col + 0.5 - kKnobCentre;
    const double dy = row + 0.5 - kKnobCentre;
    return dx * dx + dy * dy <= kKnobRadius * kKnobRadius;
}

// Distance from point (px, py) to the segment from the centre of length
// `length` in direction (ux, uy).
double distanceToRay(double px, double py, double ux, double uy, double length) {
    double t = px * ux + py * uy;
    if (t < 0.0) {
        t = 0.0;
    }
    if (t > length) {
        t = length;
    }
    const double ex = px - t * ux;
    const double ey = py - t * uy;
    return std::sqrt(ex * ex + ey * ey);
}

}  // namespace

double knobFrameAngle(int frame) {
    return -135.0 + 270.0 * frame / (kKnobFrames - 1);
}

ArtCanvas paintKnobFrame(int frame) {
    using namespace widget_colour;
    ArtCanvas knob(16, 16, kTransparent);
    const double angle = knobFrameAngle(frame) * kPi / 180.0;
    const double ux = std::sin(angle);
    const double uy = -std::cos(angle);

    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            if (!insideKnob(col, row)) {
                continue;
            }
            const double dx = col + 0.5 - kKnobCentre;
            const double dy = row + 0.5 - kKnobCentre;
            const double r = std::sqrt(dx * dx + dy * dy);
            const bool rim = !insideKnob(col - 1, row) || !insideKnob(col + 1, row) || !insideKnob(col, row - 1) ||
                             !insideKnob(col, row + 1);
            std::uint8_t colour;
            if (rim) {
                colour = grey(1);
            } else if (r > kCapRadius) {
                // The skirt is lit from straight above: bright at the top, in
                // shadow at the bottom. Lighting from above keeps frame f the
                // mirror image of frame 31 - f.
                const double up = -dy / r;  // 1 at the top, -1 at the bottom
                colour = grey(static_cast<int>(std::lround(8.5 + 5.0 * up)));
            } else if (r > kCapRadius - 1.0) {
                // The cap's edge: a step down to the skirt, in shadow at the
                // top and catching the light at the bottom.
                const double up = -dy / r;
                colour = grey(static_cast<int>(std::lround(9.0 - 2.0 * up)));
            } else {
                colour = grey(static_cast<int>(std::lround(12.0 - 0.8 * dy / kCapRadius)));
            }
            // The indicator's dark grey edge, softening the steps of the
            // black core drawn below.
            if (distanceToRay(dx, dy, ux, uy, kIndicatorLength) < kIndicatorEdge && !rim) {
                colour = grey(3);
            }
            knob.set(col, row, colour);
        }
    }
    // The black core: every pixel the centre line passes through. Taking the
    // pixel that contains each point (rather than the nearest pixel centre)
    // keeps frames apart whose lines differ by less than a pixel, and puts the
    // straight-up frames 15 and 16 one column left and right of the centre.
    for (double t = kIndicatorStart; t <= kIndicatorLength; t += 0.05) {
        knob.set(static_cast<int>(std::floor(kKnobCentre + t * ux)), static_cast<int>(std::floor(kKnobCentre + t * uy)),
                 kBlack);
    }
    return knob;
}

ArtCanvas paintButton(bool pressed) {
    using namespace widget_colour;
    const std::uint8_t face = pressed ? grey(4) : grey(11);
    const std::uint8_t topLeft = pressed ? grey(2) : grey(14);
    const std::uint8_t bottomRight = pressed ? grey(12) : grey(4);
    ArtCanvas button(16, 8, face);
    button.hLine(1, 1, 14, topLeft);
    button.vLine(1, 1, 6, topLeft);
    button.hLine(1, 6, 14, bottomRight);
    button.vLine(14, 1, 6, bottomRight);
    button.frameRect(0, 0, 16, 8, grey(1));
    return button;
}

bool ledDiamondContains(int col, int row) {
    // Pixel centres measured from the image centre (4, 4): |dx| + |dy| is a
    // whole number, 1 for the middle four pixels up to 4 for the tips.
    const double d = std::fabs(col + 0.5 - 4.0) + std::fabs(row + 0.5 - 4.0);
    return d <= 4.0;
}

ArtCanvas paintLed(bool on) {
    using namespace widget_colour;
    ArtCanvas led(8, 8, kTransparent);
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            if (ledDiamondContains(col, row)) {
                led.set(col, row, on ? kLightRed : kDarkRed);
            }
        }
    }
    if (on) {
        led.set(3, 2, kWhite);  // the glint of a lit lens
    }
    return led;
}

ArtCanvas paintPointer() {
    using namespace widget_colour;
    // '#' outline, 'o' fill, '.' transparent; the hot spot is the tip at (0, 0).
    static constexpr std::array<const char*, 16> kArrow{
        "#...............", "##..............", "#o#.............", "#oo#............",
        "#ooo#...........", "#oooo#..........", "#ooooo#.........", "#oooooo#........",
        "#ooooooo#.......", "#oooooooo#......", "#ooooo#####.....", "#oo#oo#.........",
        "#o#.#oo#........", "##..#oo#........", "#....#oo#.......", ".....####.......",
    };
    ArtCanvas pointer(16, 16, kTransparent);
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            const char c = kArrow[static_cast<std::size_t>(row)][col];
            if (c == '#') {
                pointer.set(col, row, kBlack);
            } else if (c == 'o') {
                pointer.set(col, row, kWhite);
            }
        }
    }
    return pointer;
}

ArtCanvas paintSpriteSheet() {
    ArtCanvas sheet(kSpriteSheetWidth, kSpriteSheetRows, widget_colour::kTransparent);
    for (int f = 0; f < kKnobFrames; ++f) {
        sheet.blit(paintKnobFrame(f), 0, (kKnobFrameOffset + 256 * f) / kSpriteSheetWidth);
    }
    sheet.blit(paintButton(false), 0, kButtonReleasedOffset / kSpriteSheetWidth);
    sheet.blit(paintButton(true), 0, kButtonPressedOffset / kSpriteSheetWidth);
    sheet.blit(paintLed(false), kLedOffOffset % kSpriteSheetWidth, kLedOffOffset / kSpriteSheetWidth);
    sheet.blit(paintLed(true), kLedOnOffset % kSpriteSheetWidth, kLedOnOffset / kSpriteSheetWidth);
    sheet.blit(paintPointer(), 0, kPointerOffset / kSpriteSheetWidth);
    return sheet;
}

}  // namespace gui::art
