// A small palette-indexed drawing surface for the artwork generator: the
// knob, button, LED, LCD and panel painters all draw into one of these.
#pragma once

#include <cstdint>
#include <vector>

namespace gui::art {

class ArtCanvas {
public:
    ArtCanvas(int width, int height, std::uint8_t fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Reads outside the canvas give 0; writes outside it are dropped, so
    // shapes may overhang an edge.
    std::uint8_t at(int x, int y) const;
    void set(int x, int y, std::uint8_t value);

    void fillRect(int x, int y, int w, int h, std::uint8_t value);
    // One-pixel outline of the rectangle (x, y, w, h).
    void frameRect(int x, int y, int w, int h, std::uint8_t value);
    void hLine(int x, int y, int length, std::uint8_t value);
    void vLine(int x, int y, int length, std::uint8_t value);

    // Copies `source` with its top-left corner at (x, y).
    void blit(const ArtCanvas& source, int x, int y);

    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;  // row by row, pitch width_
};

}  // namespace gui::art
