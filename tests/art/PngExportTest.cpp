// The PNG writer: an 8-bit indexed image comes back from libpng unchanged,
// and a write that fails leaves nothing behind.
#include "gui/art/PngExport.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using gui::art::PaletteColour;
using gui::art::PngPalette;
using gui::art::writePalettedPng;

namespace {

namespace fs = std::filesystem;

// The defaults describe a failed decode. colourType starts at -1 because 0 is a real PNG colour
// type, greyscale.
struct DecodedPng {
    bool ok = false;
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = -1;
    std::vector<PaletteColour> palette;
    std::vector<std::uint8_t> pixels;
};

// Reads the file with libpng's own decoder and no transformations, so the
// indices and the PLTE chunk come back as stored.
void decodeInto(std::FILE* file, DecodedPng* out) {
    // With no error callbacks given, libpng reports a fatal error by jumping to the point set by
    // setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 when called and non-zero when libpng jumps back, so it has to stand before
    // the first call that reads. The results go through out, which belongs to the caller, so the
    // jump skips no vector's destructor. After a failure the other fields may be partly filled;
    // only ok tells.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        out->ok = false;
        return;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = static_cast<int>(png_get_image_width(png, info));
    out->height = static_cast<int>(png_get_image_height(png, info));
    out->bitDepth = png_get_bit_depth(png, info);
    out->colourType = png_get_color_type(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    // The colours belong to libpng and go away with the read struct, so they are copied here. A
    // file without a PLTE chunk leaves the palette empty.
    if (png_get_PLTE(png, info, &colours, &count) != 0) {
        for (int i = 0; i < count; ++i) {
            out->palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        }
    }
    // The row size comes from the file, not from the width: at 8 bits per index a 320 pixel row is
    // 320 bytes, while a lower bit depth would pack several pixels into a byte. The buffer must
    // have its full size before rows are read into it.
    out->pixels.resize(png_get_rowbytes(png, info) * static_cast<std::size_t>(out->height));
    for (int row = 0; row < out->height; ++row) {
        png_read_row(png, out->pixels.data() + png_get_rowbytes(png, info) * static_cast<std::size_t>(row), nullptr);
    }
    // Reading on to the end chunk makes a file that is cut short after its pixels fail as well; ok
    // is set only after this.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out->ok = true;
}

// A file that can't be opened comes back with ok still false. A libpng error ends inside
// decodeInto, which then returns normally, so the file is closed on that path too.
DecodedPng decode(const fs::path& path) {
    DecodedPng decoded;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return decoded;
    }
    decodeInto(file, &decoded);
    std::fclose(file);
    return decoded;
}

// The three channels run differently, so swapped channels or shifted entries show up. Entry 10 is
// red 10, green 245 and blue 370 & 0xFF = 114.
PngPalette testPalette() {
    PngPalette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                                static_cast<std::uint8_t>((i * 37) & 0xFF)};
    }
    return palette;
}

// The x * y term makes the step along a row change from row to row, so mixed-up rows or columns
// don't go unnoticed. Pixel (2, 3) is 14 + 39 + 6 = 59.
std::vector<std::uint8_t> testPixels(int width, int height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x * 7 + y * 13 + x * y) & 0xFF);
        }
    }
    return pixels;
}

// The directory iterator gives no fixed order, so a caller expecting more than one name has to
// sort the result.
std::vector<std::string> entriesOf(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// Gives each test a new, empty directory of its own, so that a test can demand exactly which files
// are left in it.
class PngExport : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "png-export-XXXXXX").string();
        // mkdtemp writes the final name over the X's, so it needs the string's own writable
        // buffer. If it fails, the fatal assertion in SetUp keeps the test body from running.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

}  // namespace

TEST_F(PngExport, IndexedPanelImageRoundTripsExactly) {
    const PngPalette palette = testPalette();
    const std::vector<std::uint8_t> pixels = testPixels(320, 240);
    const fs::path path = dir_ / "panel.png";
    std::string error;
    ASSERT_TRUE(writePalettedPng(path.string(), pixels.data(), 320, 240, palette, &error)) << error;

    const DecodedPng back = decode(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.width, 320);
    EXPECT_EQ(back.height, 240);
    EXPECT_EQ(back.bitDepth, 8);
    EXPECT_EQ(back.colourType, PNG_COLOR_TYPE_PALETTE);
    // The loop below indexes 256 entries, so a shorter palette must stop the test here.
    ASSERT_EQ(back.palette.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(back.palette[i].red, palette[i].red) << "colour " << i;
        EXPECT_EQ(back.palette[i].green, palette[i].green) << "colour " << i;
        EXPECT_EQ(back.palette[i].blue, palette[i].blue) << "colour " << i;
    }
    EXPECT_EQ(back.pixels, pixels);
    // Only the image is left in the directory, readable like any new file.
    EXPECT_EQ(entriesOf(dir_), std::vector<std::string>{"panel.png"});
    // The umask can only be read by setting it, so it is set to 0 and put back at once. With a
    // mask of 022 the file must have mode 0644; one left with the private 0600 of a temporary file
    // would fail.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(fs::status(path).permissions(), static_cast<fs::perms>(0666 & ~mask));
}

TEST_F(PngExport, ReplacesAnExistingFileWhole) {
    const fs::path path = dir_ / "image.png";
    const std::vector<std::uint8_t> big = testPixels(64, 64);
    const std::vector<std::uint8_t> small = testPixels(3, 2);
    ASSERT_TRUE(writePalettedPng(path.string(), big.data(), 64, 64, testPalette()));
    // The second image is much smaller, 6 pixels against 4096, so size or pixels kept from the
    // first would show.
    ASSERT_TRUE(writePalettedPng(path.string(), small.data(), 3, 2, testPalette()));
    const DecodedPng back = decode(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, small);
}

TEST_F(PngExport, FailedWriteReturnsFalseAndLeavesNoFile) {
    const std::vector<std::uint8_t> pixels = testPixels(16, 16);
    // A regular file where the directory should be: nothing can be created
    // below it, whatever the user's rights.
    {
        std::ofstream blocker(dir_ / "not-a-directory");
        blocker << "x";
    }
    // An existing directory at the target path: refused before anything is
    // written, and it stays empty.
    fs::create_directory(dir_ / "occupied.png");

    struct Case {
        const char* name;
        fs::path target;
    };
    const Case kCases[] = {
        {"below a regular file", dir_ / "not-a-directory" / "image.png"},
        {"in a missing directory", dir_ / "missing" / "image.png"},
        {"onto a directory", dir_ / "occupied.png"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(writePalettedPng(c.target.string(), pixels.data(), 16, 16, testPalette(), &error));
        EXPECT_FALSE(error.empty());
        std::vector<std::string> left = entriesOf(dir_);
        std::sort(left.begin(), left.end());
        // The same two entries must remain after each case: no partial image, no temporary file,
        // and no "missing" directory created on the way.
        EXPECT_EQ(left, (std::vector<std::string>{"not-a-directory", "occupied.png"}));
        EXPECT_TRUE(fs::is_empty(dir_ / "occupied.png"));
    }
}

TEST_F(PngExport, WriteErrorPartWayKeepsThePreviousFile) {
    const fs::path path = dir_ / "panel.png";
    const std::vector<std::uint8_t> first = testPixels(8, 8);
    ASSERT_TRUE(writePalettedPng(path.string(), first.data(), 8, 8, testPalette()));
    const auto before = fs::file_size(path);

    // Files may grow to 2 kB only: the PNG of a noisy 320 x 240 image is
    // larger, so a write fails in the middle of the pixel data.
    std::vector<std::uint8_t> noisy(320 * 240);
    unsigned seed = 12345;
    // Noise hardly compresses, which keeps the PNG far above the limit. The unsigned product wraps
    // by definition, the fixed seed gives the same image on each run, and bits 16 to 23 are taken
    // because the low bits of such a generator repeat quickly.
    std::generate(noisy.begin(), noisy.end(), [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(seed >> 16);
    });
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past the limit raises SIGXFSZ, which by default ends the process. It is ignored before
    // the limit is lowered, so the write returns an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user can raise the soft
    // one again afterwards.
    small.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool written = writePalettedPng(path.string(), noisy.data(), 320, 240, testPalette(), &error);
    // The limit applies to the whole process, so it is lifted before any check can fail and write
    // output, and before the signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_NE(error.find("File too large"), std::string::npos) << "the system's reason: " << error;
    EXPECT_EQ(entriesOf(dir_), std::vector<std::string>{"panel.png"});
    EXPECT_EQ(fs::file_size(path), before);
    const DecodedPng back = decode(path);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.pixels, first);
}

TEST_F(PngExport, RefusesAnEmptyImage) {
    const std::vector<std::uint8_t> pixels = testPixels(4, 4);
    const fs::path path = dir_ / "empty.png";
    // The pixels are valid here and only the size is wrong: no width, no height, then a negative
    // width. The null pointer with a good size follows separately.
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 4}}) {
        std::string error;
        EXPECT_FALSE(writePalettedPng(path.string(), pixels.data(), w, h, testPalette(), &error)) << w << " x " << h;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(writePalettedPng(path.string(), nullptr, 4, 4, testPalette()));
    EXPECT_TRUE(fs::is_empty(dir_));
}
