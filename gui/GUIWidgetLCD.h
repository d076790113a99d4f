// A seven-segment number display of up to four 24 x 32 cells. The number is
// right-aligned on the third cell; a fourth cell, when shown, stays blank.
// For a while it may show a short text instead (the panel's "Err").
#pragma once

#include "gui/GUIWidget.h"

namespace gui {

class GUIWidgetLCD : public GUIWidget {
public:
    static constexpr int kMaxDigits = 4;
    static constexpr int kCellWidth = 24;
    static constexpr int kCellHeight = 32;

    // Starts hidden with four cells.
    GUIWidgetLCD(GUI* owner, int x, int y, int id, int value);

    // Stores v, rebuilds the cells and asks the owner for a redraw.
    void setValue(int v) override;
    int kind() const override;
    void draw(std::uint8_t* target) const override;

    // n cells of 24 x 32 pixels; a count below 0 or above 4 is refused.
    void setDigits(int n);
    void setNumberVisible(int on);

    // Shows text in place of the number, right-aligned on the third cell as
    // a number is, also while the number is hidden: its first three
    // characters at most, each a digit, '-', 'E', 'r' or a space (any other
    // becomes a space). The value is kept; the next setValue, setDigits or
    // setNumberVisible ends the text and shows what the value would have
    // shown. Asks the owner for a redraw.
    void showText(const char* text);
    bool isShowingText() const { return showingText_; }

    int digitCount() const { return digitCount_; }
    int isNumberVisible() const { return numberVisible_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Character of cell i (0 .. 3): a digit, '-' or a space, or 'E' or 'r'
    // of a text being shown.
    char cell(int i) const { return text_[i]; }

private:
    int digitCount_;          // cells shown, 0 .. 4
    char text_[kMaxDigits];   // cell characters, left to right; not terminated
    int numberVisible_;       // 0: every cell blank
    bool showingText_;        // the cells hold showText's text, not the value
};

}  // namespace gui
