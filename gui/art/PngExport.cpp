#include "gui/art/PngExport.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/FileReplacement.h"

namespace gui::art {

namespace {

// libpng reports errors by longjmp; the message is kept here on the way out.
struct PngErrorState {
    char message[256];
};

void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    // libpng's "Write Error" says nothing of why; the stream's errno does.
    const int reason = errno;
    if (reason != 0) std::snprintf(state->message, sizeof state->message, "%s: %s", message, std::strerror(reason));
    else std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Encodes the image into an open file. Kept free of objects with destructors,
// because a libpng error jumps straight back to the setjmp below.
bool encode(std::FILE* file, const std::uint8_t* pixels, int width, int height, const PngPalette& palette,
            PngErrorState* state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, onPngError, onPngWarning);
    if (!png) {
        std::snprintf(state->message, sizeof state->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state->message, sizeof state->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].red = palette[static_cast<std::size_t>(i)].red;
        colours[i].green = palette[static_cast<std::size_t>(i)].green;
        colours[i].blue = palette[static_cast<std::size_t>(i)].blue;
    }
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int row = 0; row < height; ++row) {
        // libpng's row pointer is not const, but it only reads the row.
        png_write_row(png, const_cast<png_bytep>(pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(width)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void setError(std::string* error, const std::string& message) {
    if (error) {
        *error = message;
    }
}

}  // namespace

bool writePalettedPng(const std::string& path, const std::uint8_t* pixels, int width, int height,
                      const PngPalette& palette, std::string* error) {
    if (!pixels || width <= 0 || height <= 0) {
        setError(error, "no image to write (" + std::to_string(width) + " x " + std::to_string(height) + ")");
        return false;
    }

    // Replaced as every file we write is (platform/FileReplacement.h): the
    // image goes to a temporary file beside the target and is renamed over
    // it once complete; a link is written through, a device or pipe directly.
    platform::FileReplacement output;
    if (const int e = output.begin(path); e != 0) {
        setError(error, "cannot write " + path + ": " + std::strerror(e));
        return false;
    }
    std::FILE* file = output.stream();
    if (!file) {
        setError(error, "cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    PngErrorState state{};
    errno = 0;  // what a failed write sets is the reason onPngError gives
    if (!encode(file, pixels, width, height, palette, &state)) {
        setError(error, "cannot write " + path + ": " + state.message);
        return false;  // output abandons the temporary
    }
    if (const int e = output.commit(); e != 0) {
        setError(error, "cannot write " + path + ": " + std::strerror(e));
        return false;
    }
    return true;
}

}  // namespace gui::art
