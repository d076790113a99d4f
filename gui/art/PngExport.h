// Writes 8-bit palette-indexed images as PNG files, for tools and tests that
// need to look at the panel; the game programs do not link it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gui::art {

struct PaletteColour {
    std::uint8_t red, green, blue;
};

using PngPalette = std::array<PaletteColour, 256>;

// Writes `width` x `height` pixels (row by row, pitch `width`, each byte a
// palette index) with all 256 colours of `palette` to `path`. The file is
// replaced as every file we write is (platform/FileReplacement.h): written
// under a temporary name in the same directory and renamed at the end, so
// `path` is either the complete new image or untouched; a link is written
// through, a device or pipe directly. Returns false and, if `error` is
// given, a message with the system's reason when anything fails.
bool writePalettedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                      const PngPalette& palette, std::string* error = nullptr);

}  // namespace gui::art
