// Composes the panel as the game shows it at start-up (background, then every
// control at its place with its initial value) and writes it as a PNG, so the
// artwork can be looked at without the console.
//
// Usage: art-preview [--sprites] OUTPUT.png [SCALE [X Y W H]]
//   --sprites  all knob frames, buttons, LEDs, pointer and LCD glyphs instead
//   SCALE      1..8, each pixel drawn as a SCALE x SCALE block (default 1)
//   X Y W H    only this part of the picture, in unscaled pixels
#include "gui/art/PngExport.h"
#include "gui/art/ArtPreview.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using gui::art::composePanelPreview;
using gui::art::composeSpritePreview;
using gui::art::cropPreview;
using gui::art::PreviewImage;
using gui::art::previewPalette;
using gui::art::scalePreview;
using gui::art::writePalettedPng;

int main(int argc, char** argv) {
    int arg = 1;
    const bool sprites = arg < argc && std::strcmp(argv[arg], "--sprites") == 0;
    if (sprites) {
        ++arg;
    }
    const int rest = argc - arg;
    if (rest != 1 && rest != 2 && rest != 6) {
        std::fprintf(stderr, "usage: %s [--sprites] OUTPUT.png [SCALE [X Y W H]]\n", argv[0]);
        return 2;
    }
    const char* path = argv[arg];
    const int scale = rest >= 2 ? std::atoi(argv[arg + 1]) : 1;
    if (scale < 1 || scale > 8) {
        std::fprintf(stderr, "%s: SCALE must be 1..8\n", argv[0]);
        return 2;
    }
    PreviewImage image = sprites ? composeSpritePreview() : composePanelPreview();
    if (rest == 6) {
        image = cropPreview(image, std::atoi(argv[arg + 2]), std::atoi(argv[arg + 3]), std::atoi(argv[arg + 4]),
                            std::atoi(argv[arg + 5]));
        if (image.width == 0 || image.height == 0) {
            std::fprintf(stderr, "%s: the part X Y W H lies outside the picture\n", argv[0]);
            return 2;
        }
    }
    image = scalePreview(image, scale);
    std::string error;
    if (!writePalettedPng(path, image.pixels.data(), image.width, image.height, previewPalette(), &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
