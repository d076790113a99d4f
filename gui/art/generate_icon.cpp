// Build-time generator of the desktop's application icon (AppIcon.h): writes
// it in every size of kAppIconSizes as an RGBA PNG laid out as an icon
// theme's directory, DIR/SIZExSIZE/apps/NAME.png.
//
// Usage: generate-icon DIR NAME
#include "gui/art/AppIcon.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

using gui::art::AppIconImage;
using gui::art::composeAppIcon;
using gui::art::kAppIconSizes;

// Exit status 2 means wrong arguments, 1 a directory or file that could not be made; the first
// failure ends the run, and sizes already written stay.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR NAME\n", argv[0]);
        return 2;
    }
    for (const int size : kAppIconSizes) {
        const AppIconImage icon = composeAppIcon(size);
        const std::string side = std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / (side + "x" + side) / "apps";
        const std::filesystem::path path = dir / (std::string(argv[2]) + ".png");
        std::error_code error;
        // A directory that exists already is no error here, so the generator can run again over
        // its own output.
        std::filesystem::create_directories(dir, error);
        if (error) {
            std::fprintf(stderr, "%s: cannot make %s: %s\n", argv[0], dir.c_str(), error.message().c_str());
            return 1;
        }
        png_image image;
        // libpng's simplified API needs every field it is not given to be zero, its opaque pointer
        // above all.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(icon.size);
        image.height = static_cast<png_uint_32>(icon.size);
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 means rows without padding, size * 4 bytes each.
        if (!png_image_write_to_file(&image, path.c_str(), 0, icon.rgba.data(), 0, nullptr)) {
            std::fprintf(stderr, "%s: cannot write %s: %s\n", argv[0], path.c_str(), image.message);
            // A half-written file left here could pass for a finished icon.
            std::remove(path.c_str());
            return 1;
        }
    }
    return 0;
}
