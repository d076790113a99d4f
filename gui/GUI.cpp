#include "gui/GUI.h"

#include <cstring>

#include "gui/GUIWidgetButton.h"
#include "gui/GUIWidgetLCD.h"
#include "gui/GUIWidgetLED.h"
#include "gui/GUIWidgetTurn.h"

namespace gui {

GUI::GUI(int width, int height)
    : width_(width),
      height_(height),
      background_(nullptr),
      fillColour_(0),
      widgets_{},
      grabbed_(nullptr),
      widgetCount_(0),
      pointerX_(0),
      pointerY_(0),
      // Nothing has been drawn yet, so the first draw must happen; the synth
      // panel marks itself dirty at the end of its construction as well.
      dirty_(1) {}

GUI::~GUI() {
    for (int i = 0; i < widgetCount_; ++i) delete widgets_[i];
}

void GUI::fillPalette(PaletteEntry*) {}

void GUI::widgetChanged(GUIWidget*) {}

int GUI::createWidget(int x, int y, int kind, int id, int value) {
    // Checked before constructing: a display asks for a redraw as it is
    // made, and a refused widget must leave the panel as it was.
    if (widgetCount_ == kMaxWidgets) return -1;
    GUIWidget* widget = nullptr;
    switch (kind) {
        case KindButton: widget = new GUIWidgetButton(this, x, y, id, value); break;
        case KindLed: widget = new GUIWidgetLED(this, x, y, id, value); break;
        case KindTurn: widget = new GUIWidgetTurn(this, x, y, id, value); break;
        case KindLcd: widget = new GUIWidgetLCD(this, x, y, id, value); break;
        default: return -1;
    }
    return addWidget(widget);
}

int GUI::addWidget(GUIWidget* widget) {
    if (widget == nullptr || widgetCount_ == kMaxWidgets) return -1;
    widgets_[widgetCount_] = widget;
    return widgetCount_++;
}

GUIWidget* GUI::widgetById(int id) const {
    for (int i = 0; i < widgetCount_; ++i)
        if (widgets_[i]->id() == id) return widgets_[i];
    return nullptr;
}

GUIWidget* GUI::widgetAt(int x, int y) const {
    for (int i = 0; i < widgetCount_; ++i)
        if (widgets_[i]->hitTest(x, y)) return widgets_[i];
    return nullptr;
}

GUIWidget* GUI::widget(int i) const { return i >= 0 && i < widgetCount_ ? widgets_[i] : nullptr; }

void GUI::setBackground(const std::uint8_t* pixels) { background_ = pixels; }

void GUI::draw(std::uint8_t* target) {
    if (!dirty_) return;
    if (background_) {
        for (int row = 0; row < height_; ++row)
            std::memcpy(target + row * width_, background_ + row * width_, static_cast<std::size_t>(width_));
    } else {
        std::memset(target, fillColour_, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    }
    for (int i = 0; i < widgetCount_; ++i) widgets_[i]->draw(target);
    dirty_ = 0;
}

int GUI::pointerDown() {
    grabbed_ = widgetUnderPointer();
    if (grabbed_ == nullptr) return 0;
    if (grabbed_->kind() == KindTurn) {
        // Clamps, and reports the knob once even though it did not move.
        grabbed_->change(0);
    } else if (grabbed_->kind() == KindButton) {
        grabbed_->setValue(1);
    }
    markDirty();
    return 1;
}

int GUI::pointerMove(int x, int y) {
    if (grabbed_ == nullptr) {
        pointerX_ = x;
        pointerY_ = y;
        return 0;
    }
    if (x == pointerX_ && y == pointerY_) return 0;
    const int dx = x - pointerX_;
    const int dy = y - pointerY_;
    if (grabbed_->kind() == KindTurn) {
        // One step a pixel: right and up raise the value (screen y grows
        // downward), each axis clamped and reported on its own.
        grabbed_->change(dx);
        grabbed_->change(-dy);
    } else if (grabbed_->kind() == KindButton) {
        // Released while the pointer is off it, pressed again when it returns.
        grabbed_->setValue(grabbed_->hitTest(x, y) ? 1 : 0);
    }
    markDirty();
    pointerX_ = x;
    pointerY_ = y;
    return 1;
}

int GUI::pointerUp() {
    if (grabbed_ == nullptr) return 0;
    if (grabbed_->kind() == KindButton) {
        // Still pressed means the pointer is still on it: a click, reported
        // while the value is 1. A release off the button reports nothing.
        if (grabbed_->value() != 0) widgetChanged(grabbed_);
        grabbed_->setValue(0);
    }
    grabbed_ = nullptr;
    markDirty();
    return 1;
}

int GUI::nudgeAtPointer(int delta) {
    grabbed_ = widgetUnderPointer();
    if (grabbed_ == nullptr) return 0;
    // Held while change reports it, so widgetChanged can tell a nudge by grabbed().
    if (grabbed_->kind() == KindTurn) grabbed_->change(delta);
    markDirty();
    grabbed_ = nullptr;
    return 1;
}

int GUI::clickableAtPointer() {
    grabbed_ = widgetUnderPointer();
    const int clickable = grabbed_ && (grabbed_->kind() == KindTurn || grabbed_->kind() == KindButton);
    grabbed_ = nullptr;
    return clickable;
}

int GUI::valueAtPointer() {
    GUIWidget* widget = widgetUnderPointer();
    if (widget == nullptr) {
        grabbed_ = nullptr;
        return 0;
    }
    if (widget->kind() == KindTurn) {
        grabbed_ = widget;
        return widget->value();
    }
    grabbed_ = nullptr;
    return widget->kind();
}

}  // namespace gui
