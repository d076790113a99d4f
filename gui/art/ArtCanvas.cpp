/*
 * Keeps one palette byte per pixel and builds every shape from single-pixel writes. Lines,
 * rectangles and copies all end in set, whose bounds check does the clipping for them.
 */
#include "gui/art/ArtCanvas.h"

namespace gui::art {

// Neither size may be negative, since the cast would turn it into a huge number.
ArtCanvas::ArtCanvas(int width, int height, std::uint8_t fill)
    : width_(width), height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

std::uint8_t ArtCanvas::at(int x, int y) const {
    if (!contains(x, y)) {
        return 0;
    }
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void ArtCanvas::set(int x, int y, std::uint8_t value) {
    if (contains(x, y)) {
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = value;
    }
}

void ArtCanvas::fillRect(int x, int y, int w, int h, std::uint8_t value) {
    // A zero or negative w or h draws nothing.
    for (int row = y; row < y + h; ++row) {
        for (int col = x; col < x + w; ++col) {
            set(col, row, value);
        }
    }
}

void ArtCanvas::frameRect(int x, int y, int w, int h, std::uint8_t value) {
    hLine(x, y, w, value);
    // The far edges lie inside the size: x 2 with w 5 ends in column 6.
    hLine(x, y + h - 1, w, value);
    vLine(x, y, h, value);
    vLine(x + w - 1, y, h, value);
}

void ArtCanvas::hLine(int x, int y, int length, std::uint8_t value) {
    for (int col = x; col < x + length; ++col) {
        set(col, y, value);
    }
}

void ArtCanvas::vLine(int x, int y, int length, std::uint8_t value) {
    for (int row = y; row < y + length; ++row) {
        set(x, row, value);
    }
}

void ArtCanvas::blit(const ArtCanvas& source, int x, int y) {
    for (int row = 0; row < source.height(); ++row) {
        // Every source pixel is copied, 0 included; no value counts as transparent.
        for (int col = 0; col < source.width(); ++col) {
            set(x + col, y + row, source.at(col, row));
        }
    }
}

}  // namespace gui::art
