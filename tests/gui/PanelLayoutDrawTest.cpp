// Widgets draw without clipping, so every control of the synth panel must
// lie inside the 320 x 240 buffer at every value it can show.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "GuiTestSupport.h"
#include "controls/PanelControls.h"
#include "gui/GUIWidgetLCD.h"

using controls::controlNumber;
using controls::kPanelControls;
using controls::PanelControl;
using gui::art::kPanelHeight;
using gui::art::kPanelWidth;
using gui::GUIWidget;
using gui::GUIWidgetLCD;
using gui::KindButton;
using gui::KindLcd;
using gui::KindLed;
using gui::KindTurn;
using testsupport::patternedBackground;
using testsupport::Pixels;
using testsupport::RecordingGUI;

namespace {

// A panel buffer with guard bytes on both sides.
constexpr int kGuard = 4096;
constexpr std::uint8_t kMarker = 0xA5;  // no widget or font colour, so every written pixel shows

struct Guarded {
    Pixels bytes = Pixels(kGuard + kPanelWidth * kPanelHeight + kGuard, kMarker);
    std::uint8_t* panel() { return bytes.data() + kGuard; }
    int guardWrites() const {
        int n = 0;
        for (int i = 0; i < kGuard; ++i) n += (bytes[i] != kMarker) + (bytes[bytes.size() - 1 - i] != kMarker);
        return n;
    }
};

// The extreme settings each control is drawn at: knobs at their first and
// last frames, from in-range and out-of-range values; buttons and LEDs in
// both states; the display hidden, at its longest numbers and overflowing,
// with the three cells the panel uses and the four it starts with.
struct Setting {
    int value;
    int lcdDigits;
    int lcdVisible;
};
constexpr Setting kSettings[] = {
    {0, 3, 0},
    {1, 3, 1},
    {-64, 3, 1},
    {127, 4, 1},
    {-99, 4, 1},
    {999, 3, 1},
    {1000, 3, 1},
    {std::numeric_limits<int>::min(), 4, 1},
    {std::numeric_limits<int>::max(), 4, 0},
};

class PanelLayout : public ::testing::Test {
protected:
    void SetUp() override {
        // The synth panel's controls, in its creation order.
        for (const PanelControl& c : kPanelControls) {
            ASSERT_GE(gui.createWidget(c.x, c.y, static_cast<int>(c.kind), controlNumber(c.id), 0), 0);
            GUIWidget* w = gui.widgetById(controlNumber(c.id));
            w->setBipolar(c.bipolar ? 1 : 0);
        }
        ASSERT_EQ(gui.widgetCount(), 45);
    }

    void apply(const Setting& s) {
        for (int i = 0; i < gui.widgetCount(); ++i) {
            GUIWidget* w = gui.widget(i);
            if (w->kind() == KindLcd) {
                auto* lcd = static_cast<GUIWidgetLCD*>(w);
                lcd->setDigits(s.lcdDigits);
                lcd->setNumberVisible(s.lcdVisible);
            }
            w->setValue(s.value);
        }
    }

    static void size(const GUIWidget* w, int* width, int* height) {
        switch (w->kind()) {
            case KindButton: *width = 16, *height = 8; break;
            case KindLed: *width = 8, *height = 8; break;
            case KindTurn: *width = 16, *height = 16; break;
            default: {
                const auto* lcd = static_cast<const GUIWidgetLCD*>(w);
                *width = lcd->width(), *height = lcd->height();
            }
        }
    }

    RecordingGUI gui;
};

TEST_F(PanelLayout, EachControlDrawsOnlyInsideItsOwnRectangleOnThePanel) {
    for (const Setting& s : kSettings) {
        apply(s);
        for (int i = 0; i < gui.widgetCount(); ++i) {
            const GUIWidget* w = gui.widget(i);
            int width = 0, height = 0;
            size(w, &width, &height);
            ASSERT_LE(w->x() + width, kPanelWidth) << "id " << w->id();
            ASSERT_LE(w->y() + height, kPanelHeight) << "id " << w->id();

            Guarded target;
            w->draw(target.panel());
            EXPECT_EQ(target.guardWrites(), 0) << "id " << w->id() << " value " << s.value;
            int inside = 0, outside = 0;
            for (int py = 0; py < kPanelHeight; ++py)
                for (int px = 0; px < kPanelWidth; ++px) {
                    if (target.panel()[py * kPanelWidth + px] == kMarker) continue;
                    const bool in = px >= w->x() && px < w->x() + width && py >= w->y() && py < w->y() + height;
                    (in ? inside : outside) += 1;
                }
            EXPECT_EQ(outside, 0) << "id " << w->id() << " value " << s.value;
            // Opaque images fill their rectangle; knobs and LEDs at least draw.
            if (w->kind() == KindButton || w->kind() == KindLcd)
                EXPECT_EQ(inside, width * height) << "id " << w->id();
            else
                EXPECT_GT(inside, 0) << "id " << w->id();
        }
    }
}

TEST_F(PanelLayout, TheWholePanelDrawsInsideItsBuffer) {
    const Pixels background = patternedBackground();
    for (const bool withBackground : {false, true}) {
        gui.setBackground(withBackground ? background.data() : nullptr);
        for (const Setting& s : kSettings) {
            apply(s);
            gui.markDirty();
            Guarded target;
            gui.draw(target.panel());
            EXPECT_EQ(target.guardWrites(), 0) << "value " << s.value;
            EXPECT_EQ(gui.isDirty(), 0);
        }
    }
}

}  // namespace
