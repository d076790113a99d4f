// The base of a full-screen control panel: owns up to 64 widgets, draws the
// background and the widgets into an 8-bit buffer when something changed,
// turns pointer input into widget actions, and reports user changes of
// widgets through widgetChanged.
#pragma once

#include <cstdint>

#include "gui/GUIWidget.h"
#include "gui/PaletteEntry.h"

namespace gui {

inline constexpr int kMaxWidgets = 64;

class GUI {
public:
    // No widgets, no background; a new panel is dirty, as it was never drawn.
    GUI(int width, int height);
    // Destroys every widget, in creation order.
    virtual ~GUI();

    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    // Fills the screen palette; the base leaves the 256 entries as they are.
    virtual void fillPalette(PaletteEntry* entries);

    // The pointer operations act on the widget under the position given to
    // the last pointerMove. Each returns 0 when it found nothing to act on.
    virtual int pointerDown();
    virtual int pointerUp();
    // Turns the knob under the pointer by delta; ends any drag.
    virtual int nudgeAtPointer(int delta);
    // The value of a knob under the pointer (which it then holds), the kind
    // code of any other widget, 0 over the background.
    virtual int valueAtPointer();
    // 1 over a knob or a button, else 0; ends any drag.
    virtual int clickableAtPointer();
    virtual int pointerMove(int x, int y);

    // A user changed the widget: a knob's change, or a click of a button.
    // The base does nothing.
    virtual void widgetChanged(GUIWidget* widget);

    // Makes a widget of WidgetKind kind owned by this panel; returns its
    // index, or -1 for an unknown kind or a full panel (nothing is created).
    int createWidget(int x, int y, int kind, int id, int value);
    // Takes ownership of the widget and returns its index; -1 for null or a
    // full panel, and the caller keeps the widget.
    int addWidget(GUIWidget* widget);

    // The first widget in creation order with that id / under that point.
    GUIWidget* widgetById(int id) const;
    GUIWidget* widgetAt(int x, int y) const;

    // The image (width x height bytes, palette entries) is not owned and
    // must outlive the panel; null draws fillColour instead.
    void setBackground(const std::uint8_t* pixels);

    // When dirty: background, then every widget in creation order, so later
    // widgets cover earlier ones; then clean. A clean panel writes nothing.
    void draw(std::uint8_t* target);

    int isDirty() const { return dirty_; }
    void markDirty() { dirty_ = 1; }

    int width() const { return width_; }
    int height() const { return height_; }
    int widgetCount() const { return widgetCount_; }
    // Widget at index i in creation order, null outside 0 .. widgetCount - 1.
    GUIWidget* widget(int i) const;
    // The widget held since pointerDown (or during a nudge), or null.
    GUIWidget* grabbed() const { return grabbed_; }

private:
    GUIWidget* widgetUnderPointer() const { return widgetAt(pointerX_, pointerY_); }

    int width_, height_;                   // pixels
    const std::uint8_t* background_;       // width x height palette entries, row-major; not owned
    std::uint8_t fillColour_;              // palette entry drawn when there is no background
    GUIWidget* widgets_[kMaxWidgets];      // owned; 0 .. widgetCount_ - 1 used, in creation order
    GUIWidget* grabbed_;                   // null or one of widgets_
    int widgetCount_;
    int pointerX_, pointerY_;              // last position given to pointerMove
    int dirty_;                            // non-zero: must be drawn again
};

}  // namespace gui
