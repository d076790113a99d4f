// The base of every panel control: position, value, engine range and the
// hit test and drawing hooks that the panel drives.
#pragma once

#include <cstdint>

#include "fixed/Sample.h"

namespace gui {

using fixed::Sample;

class GUI;

// The codes returned by kind(); a plain GUIWidget answers -1.
enum WidgetKind {
    KindButton = 0,
    KindLed = 1,
    KindTurn = 2,
    KindLcd = 3,
};

// Row pitch of every target buffer widgets draw into: the panel is 320
// pixels wide, and widgets draw without clipping.
inline constexpr int kTargetPitch = 320;

class GUIWidget {
public:
    // kindCode is stored only; every user asks kind() instead.
    GUIWidget(GUI* owner, int x, int y, int kindCode, int id, int value);
    virtual ~GUIWidget() = default;

    GUIWidget(const GUIWidget&) = delete;
    GUIWidget& operator=(const GUIWidget&) = delete;

    virtual int value() const;
    // Stores v as it is: no clamping, no report, no redraw request.
    virtual void setValue(int v);
    virtual int kind() const;
    virtual void draw(std::uint8_t* target) const;
    virtual int hitTest(int px, int py) const;

    // A user change of a knob: adds delta, clamps to the knob's range and
    // reports to the owner whether or not the value moved. Returns the value.
    int change(int delta);

    void setRange(Sample minimum, Sample maximum);
    Sample minimum() const { return minimum_; }
    Sample maximum() const { return maximum_; }

    void setBipolar(int on) { bipolar_ = on; }
    int isBipolar() const { return bipolar_; }

    int id() const { return id_; }
    int x() const { return x_; }
    int y() const { return y_; }
    GUI* owner() const { return owner_; }

    // Shows the engine value e: its place in minimum .. maximum as 0 .. 127
    // (-63 .. 64 when bipolar), stored through setValue without clamping.
    int setFromSample(Sample e);

protected:
    // Copies a w x h image of the sprite sheet, starting at byte offset, to
    // (x_, y_); with transparent set, the sheet's transparent pixels are skipped.
    void drawSprite(std::uint8_t* target, int offset, int w, int h, bool transparent) const;

    int x_, y_;           // top-left corner of the image on the panel, pixels
    int width_, height_;  // pixels; only the LCD sets them (setDigits), 0 otherwise
    Sample minimum_;      // engine value at the low end of the range; -1.0 by default
    Sample maximum_;      // engine value at the high end; +1.0 by default
    int kindCode_;        // as passed to the constructor (the LCD passes 0)
    int id_;              // the panel program's identifier of the control
    int value_;
    int bipolar_;         // non-zero: a knob ranges -64 .. 63, centre at 0
    GUI* owner_;          // the panel holding the widget; not owned
};

}  // namespace gui
