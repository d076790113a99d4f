#include "gui/PngExport.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// libpng reports errors by longjmp; the message is kept here on the way out.
struct PngErrorState {
    char message[256];
};

void onPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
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

    // A target that is not a regular file (a device such as /dev/null, or a
    // pipe) is written directly: renaming over it would replace it.
    struct stat existing;
    if (stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) {
            setError(error, path + " is a directory");
            return false;
        }
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            setError(error, "cannot open " + path + ": " + std::strerror(errno));
            return false;
        }
        PngErrorState state{};
        const bool encoded = encode(file, pixels, width, height, palette, &state);
        const bool closed = std::fclose(file) == 0;
        if (!encoded || !closed) {
            setError(error, "cannot write " + path + ": " + (encoded ? std::strerror(errno) : state.message));
            return false;
        }
        return true;
    }

    // mkstemp in the target's directory, so the final rename stays on one file system.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        setError(error, "cannot create a temporary file for " + path + ": " + std::strerror(errno));
        return false;
    }
    // mkstemp makes the file private; give it the mode a plain fopen would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int e = errno;
        close(fd);
        unlink(temporary.c_str());
        setError(error, "cannot open " + temporary + ": " + std::strerror(e));
        return false;
    }

    PngErrorState state{};
    std::string failure;
    if (!encode(file, pixels, width, height, palette, &state)) {
        failure = state.message;
    } else if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) {
        failure = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && failure.empty()) {
        failure = std::strerror(errno);
    }
    if (!failure.empty()) {
        unlink(temporary.c_str());
        setError(error, "cannot write " + path + ": " + failure);
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const int e = errno;
        unlink(temporary.c_str());
        setError(error, "cannot rename " + temporary + " to " + path + ": " + std::strerror(e));
        return false;
    }
    return true;
}
