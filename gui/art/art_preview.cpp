// Composes the panel as the game shows it at start-up (background, then every
// control at its place with its initial value) and writes it as a PNG, so the
// artwork can be looked at without the console.
//
// Usage: art-preview OUTPUT.png [SCALE]   (SCALE 1..8, default 1)
#include "gui/PngExport.h"
#include "gui/art/ArtPreview.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SCALE]\n", argv[0]);
        return 2;
    }
    const int scale = argc == 3 ? std::atoi(argv[2]) : 1;
    if (scale < 1 || scale > 8) {
        std::fprintf(stderr, "%s: SCALE must be 1..8\n", argv[0]);
        return 2;
    }
    const PreviewImage panel = scalePreview(composePanelPreview(), scale);
    std::string error;
    if (!writePalettedPng(argv[1], panel.pixels.data(), panel.width, panel.height, previewPalette(), &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
