// writePalettedPng for a build without libpng (the browser build): the
// renderer's --snapshot then fails as an unwritable file would, with a
// message, and no file is touched.
#include "gui/art/PngExport.h"

namespace gui::art {

bool writePalettedPng(const std::string&, const std::uint8_t*, int, int, const PngPalette&, std::string* error) {
    if (error) *error = "this build has no PNG output (built without libpng)";
    return false;
}

}  // namespace gui::art
