#include "gui/GUIWidgetLCD.h"

#include <charconv>
#include <cstdint>

#include "gui/GUI.h"
#include "gui/art/Artwork.h"

namespace gui {

using art::kLcdBlankGlyph;
using art::kLcdCapitalEGlyph;
using art::kLcdGlyphHeight;
using art::kLcdGlyphWidth;
using art::kLcdMinusGlyph;
using art::kLcdPaletteOffset;
using art::kLcdSmallRGlyph;
using art::lcdFont;

namespace {

// The cell that holds the last character of the number.
constexpr int kLastCell = 2;

bool drawable(char c) { return (c >= '0' && c <= '9') || c == '-' || c == 'E' || c == 'r' || c == ' '; }

int glyphOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == '-') return kLcdMinusGlyph;
    if (c == 'E') return kLcdCapitalEGlyph;
    if (c == 'r') return kLcdSmallRGlyph;
    return kLcdBlankGlyph;
}

}  // namespace

GUIWidgetLCD::GUIWidgetLCD(GUI* owner, int x, int y, int id, int value)
    // A display passes base kind code 0; the code is stored only, and
    // kind() is what answers 3.
    : GUIWidget(owner, x, y, 0, id, value), digitCount_(0), text_{' ', ' ', ' ', ' '}, numberVisible_(0),
      showingText_(false) {
    setDigits(kMaxDigits);
}

int GUIWidgetLCD::kind() const { return KindLcd; }

void GUIWidgetLCD::setValue(int v) {
    value_ = v;
    showingText_ = false;
    for (int i = 0; i < digitCount_; ++i) text_[i] = ' ';
    if (numberVisible_) {
        char digits[16];
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
        const int length = static_cast<int>(r.ptr - digits);
        if (length <= kLastCell + 1) {
            for (int i = 0; i < length; ++i) text_[kLastCell - length + 1 + i] = digits[i];
        } else {
            // Below -99 or above 999 (only a damaged program file brings such
            // a number): dashes, rather than a cut-off number that would read
            // as a different value.
            for (int i = 0; i <= kLastCell; ++i) text_[i] = '-';
        }
    }
    if (owner_) owner_->markDirty();
}

void GUIWidgetLCD::setDigits(int n) {
    // The text has four cells; a larger count is refused like a negative one.
    if (n < 0 || n > kMaxDigits) return;
    width_ = kCellWidth * n;
    height_ = kCellHeight;
    digitCount_ = n;
    setValue(value_);
}

void GUIWidgetLCD::setNumberVisible(int on) {
    numberVisible_ = on;
    setValue(value_);
}

void GUIWidgetLCD::showText(const char* text) {
    for (int i = 0; i < digitCount_; ++i) text_[i] = ' ';
    int length = 0;
    while (length <= kLastCell && text[length] != '\0') ++length;
    for (int i = 0; i < length; ++i) text_[kLastCell - length + 1 + i] = drawable(text[i]) ? text[i] : ' ';
    showingText_ = true;
    if (owner_) owner_->markDirty();
}

void GUIWidgetLCD::draw(std::uint8_t* target) const {
    for (int i = 0; i < digitCount_; ++i) {
        const std::uint8_t* source = lcdFont + glyphOf(text_[i]) * (kLcdGlyphWidth * kLcdGlyphHeight);
        std::uint8_t* row = target + y_ * kTargetPitch + x_ + kCellWidth * i;
        for (int j = 0; j < kCellHeight; ++j) {
            // Font value p is palette entry (p - 128) mod 256: 0 .. 3 are 128 .. 131.
            for (int k = 0; k < kCellWidth; ++k) row[k] = static_cast<std::uint8_t>(source[k] + kLcdPaletteOffset);
            source += kLcdGlyphWidth;
            row += kTargetPitch;
        }
    }
}

}  // namespace gui
