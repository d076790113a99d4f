#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/GUIWidgetButton.h"
#include "gui/GUIWidgetLED.h"

using gui::art::kButtonPressedOffset;
using gui::art::kButtonReleasedOffset;
using gui::art::spriteSheet;
using gui::GUI;
using gui::GUIWidget;
using gui::GUIWidgetLED;
using gui::KindButton;
using gui::KindLcd;
using gui::KindLed;
using gui::KindTurn;
using gui::kMaxWidgets;
using testsupport::panelPixels;
using testsupport::patternedBackground;
using testsupport::Pixels;
using testsupport::RecordingGUI;
using testsupport::Report;
using testsupport::showsSprite;

namespace {

// A panel with a knob, a button and an LED; the pointer helpers put the
// pointer over one of them while idle, as the shell's input pass does.
class PanelPointer : public ::testing::Test {
protected:
    // The ids 1, 2 and 3 are what the accessors below look up, and the knob starts at 100. A panel
    // never drawn is dirty, so without the final clean no case could tell a redraw request of its
    // own from the one left by creation.
    void SetUp() override {
        gui.createWidget(100, 100, KindTurn, 1, 100);
        gui.createWidget(200, 100, KindButton, 2, 0);
        gui.createWidget(150, 50, KindLed, 3, 0);
        gui.clean();
    }
    GUIWidget* knob() { return gui.widgetById(1); }
    GUIWidget* button() { return gui.widgetById(2); }
    GUIWidget* led() { return gui.widgetById(3); }
    // Each point lies inside the hit area, which leaves out a widget's left column and top row:
    // the knob at (100, 100) answers from 101 to 115, so 108 is its middle. Call these with
    // nothing held, or the move drags the grabbed widget instead of just placing the pointer.
    void overKnob() { gui.pointerMove(108, 108); }
    void overButton() { gui.pointerMove(208, 104); }
    void overLed() { gui.pointerMove(154, 54); }
    void overBackground() { gui.pointerMove(5, 5); }

    RecordingGUI gui;
};

// The kinds are consecutive and begin at 0, so the index of each new widget equals its kind.
// Position, id and value get different offsets (10, 20, 40 and 0), so arguments passed on in the
// wrong order would show.
TEST(GUI, CreateWidgetMakesTheWidgetOfEachKindAndRefusesOtherCodes) {
    RecordingGUI gui;
    for (int kind = KindButton; kind <= KindLcd; ++kind) {
        EXPECT_EQ(gui.createWidget(10 + kind, 20 + kind, kind, 40 + kind, kind), kind);
        GUIWidget* w = gui.widget(kind);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->kind(), kind);
        EXPECT_EQ(w->x(), 10 + kind);
        EXPECT_EQ(w->y(), 20 + kind);
        EXPECT_EQ(w->id(), 40 + kind);
        EXPECT_EQ(w->value(), kind);
        EXPECT_EQ(w->owner(), &gui);
    }
    // 4 and -1 lie just past either end of the valid kinds. A refusal must also leave the count at
    // 4 and the id 7 unknown.
    for (int kind : {4, -1, 99}) {
        EXPECT_EQ(gui.createWidget(0, 0, kind, 7, 0), -1) << kind;
        EXPECT_EQ(gui.widgetCount(), 4) << kind;
    }
    EXPECT_EQ(gui.widgetById(7), nullptr);
    EXPECT_EQ(gui.widget(4), nullptr);
}

TEST(GUI, AFullPanelRefusesTheSixtyFifthWidgetAndStaysUnchanged) {
    RecordingGUI gui;
    // A null widget must not use up a slot: the first creation in the loop still gets index 0.
    EXPECT_EQ(gui.addWidget(nullptr), -1);
    for (int i = 0; i < kMaxWidgets; ++i) ASSERT_EQ(gui.createWidget(0, 0, KindLed, i, 0), i);
    // Kept to show that the refused additions do not overwrite the last slot.
    GUIWidget* last = gui.widget(kMaxWidgets - 1);
    gui.clean();

    // A display asks for a redraw as it is made: a refused one must not be made at all.
    EXPECT_EQ(gui.createWidget(0, 0, KindLcd, 100, 0), -1);
    // This widget lives on the stack, while the panel deletes the widgets it has accepted. The
    // case therefore works only with a panel that is already full and turns it down.
    GUIWidgetLED spare(&gui, 0, 0, 101, 0);
    EXPECT_EQ(gui.addWidget(&spare), -1);
    EXPECT_EQ(gui.addWidget(nullptr), -1);

    EXPECT_EQ(gui.widgetCount(), kMaxWidgets);
    EXPECT_EQ(gui.widget(kMaxWidgets - 1), last);
    EXPECT_EQ(gui.widget(kMaxWidgets), nullptr);
    EXPECT_EQ(gui.widgetById(100), nullptr);
    EXPECT_EQ(gui.widgetById(101), nullptr);
    EXPECT_EQ(gui.isDirty(), 0);
}

// The two buttons share id 5 and overlap. With hit areas 16 wide less the left column, the first
// answers for x from 101 to 115 and the second from 109 to 123, so 112 is in both and 120 only in
// the second.
TEST(GUI, LookupsReturnTheFirstWidgetInCreationOrder) {
    RecordingGUI gui;
    gui.createWidget(100, 100, KindButton, 5, 0);
    gui.createWidget(108, 100, KindButton, 5, 1);
    EXPECT_EQ(gui.widgetById(5), gui.widget(0));
    EXPECT_EQ(gui.widgetById(6), nullptr);
    EXPECT_EQ(gui.widgetAt(112, 104), gui.widget(0));  // inside both
    EXPECT_EQ(gui.widgetAt(120, 104), gui.widget(1));  // only the second
    EXPECT_EQ(gui.widgetAt(50, 50), nullptr);
}

TEST(GUI, LaterWidgetsAreDrawnOverEarlierOnes) {
    // The released and pressed images must differ where the second button
    // covers the first, or the order could not show.
    bool differ = false;
    // The second button stands 8 pixels to the right, so column 8 of the released image lies under
    // column 0 of the pressed one. The loop compares just these overlapping halves.
    for (int row = 0; row < 8; ++row)
        for (int col = 8; col < 16; ++col)
            differ |= spriteSheet[kButtonReleasedOffset + 16 * row + col] != spriteSheet[kButtonPressedOffset + 16 * row + col - 8];
    ASSERT_TRUE(differ);

    RecordingGUI gui;
    gui.createWidget(100, 100, KindButton, 1, 0);  // released
    gui.createWidget(108, 100, KindButton, 2, 1);  // pressed, covering the right half of the first
    Pixels target = panelPixels(0);
    gui.draw(target.data());
    const Pixels under = panelPixels(0);
    EXPECT_TRUE(showsSprite(target, under, 108, 100, kButtonPressedOffset, 16, 8, false));
    // Only the left 8 columns of the first button are still visible.
    EXPECT_TRUE(showsSprite(target, under, 100, 100, kButtonReleasedOffset, 8, 8, false));
}

// The buffers start at 0x5A, which differs from the fill colour 0, so a byte that draw skips can
// be told from one it paints.
TEST(GUI, DrawPaintsTheBackgroundOnlyWhenDirtyAndLeavesThePanelClean) {
    RecordingGUI gui;
    EXPECT_NE(gui.isDirty(), 0);  // never drawn yet

    // Without a background the whole panel takes the fill colour 0.
    Pixels target = panelPixels(0x5A);
    gui.draw(target.data());
    EXPECT_EQ(target, panelPixels(0));
    EXPECT_EQ(gui.isDirty(), 0);

    // Clean: nothing at all is written.
    Pixels untouched = panelPixels(0x5A);
    gui.draw(untouched.data());
    EXPECT_EQ(untouched, panelPixels(0x5A));

    // The background's bytes are the palette entries themselves, 127 included.
    const Pixels background = patternedBackground();
    gui.setBackground(background.data());
    // draw paints only a dirty panel and the last draw left it clean, so the case asks for the
    // redraw itself.
    gui.markDirty();
    gui.draw(target.data());
    EXPECT_EQ(target, background);
    EXPECT_EQ(gui.isDirty(), 0);
}

// The panel owns what addWidget accepts, hence the plain new without a delete. Each destructor
// appends its id to the log, which is declared outside the inner block because it must outlive the
// panel.
TEST(GUI, DestroysItsWidgetsInCreationOrder) {
    struct Tracked : GUIWidget {
        Tracked(GUI* owner, int id, std::string* log) : GUIWidget(owner, 0, 0, -1, id, 0), log_(log) {}
        ~Tracked() override { *log_ += std::to_string(id()); }
        std::string* log_;
    };
    std::string log;
    {
        GUI gui(320, 240);
        for (int id = 1; id <= 3; ++id) gui.addWidget(new Tracked(&gui, id, &log));
    }
    EXPECT_EQ(log, "123");
}

// With nothing grabbed, the release also returns 0 and asks for no redraw.
TEST_F(PanelPointer, PressOverTheBackgroundDoesNothing) {
    overBackground();
    EXPECT_EQ(gui.pointerDown(), 0);
    EXPECT_EQ(gui.grabbed(), nullptr);
    EXPECT_EQ(gui.isDirty(), 0);
    EXPECT_EQ(gui.pointerUp(), 0);
    EXPECT_EQ(gui.isDirty(), 0);
    EXPECT_TRUE(gui.reports.empty());
}

// The press alone already brings the value into range and reports it, before any movement: 200
// becomes 127.
TEST_F(PanelPointer, PressOnAKnobClampsAndReportsItOnce) {
    knob()->setValue(200);  // out of range, as only setValue can leave it
    overKnob();
    EXPECT_EQ(gui.pointerDown(), 1);
    EXPECT_EQ(gui.grabbed(), knob());
    ASSERT_EQ(gui.reports.size(), 1u);
    EXPECT_EQ(gui.reports[0].widget, knob());
    EXPECT_EQ(gui.reports[0].value, 127);
    EXPECT_NE(gui.isDirty(), 0);
}

// A move applies the horizontal distance first and then the vertical one, each as its own clamped
// and reported change. From 50, a move by (10, -5) reports 60 and then 65. If only one axis moves,
// the other still reports: (0, 100) on a bipolar knob at 0 gives 0, then -64.
TEST_F(PanelPointer, DraggingAKnobTurnsItOneStepAPixelRightAndUp) {
    struct Case {
        int bipolar, start, dx, dy;
        std::vector<int> reported;  // values during the widgetChanged calls of the move
    } cases[] = {
        {0, 100, 40, -10, {127, 127}},  // right then up; both clamped, both reported
        {0, 50, 10, -5, {60, 65}},
        {0, 50, -10, 20, {40, 20}},     // left and down lower the value
        {1, 0, 0, 100, {0, -64}},
        {0, 50, 0, 0, {}},              // no movement: nothing happens
    };
    // The press reports too, so the reports and the dirty flag are cleared after it and before the
    // move under test. The release at the end matters as well: with the knob still held, the next
    // overKnob would turn it.
    for (const Case& c : cases) {
        knob()->setBipolar(c.bipolar);
        knob()->setValue(c.start);
        overKnob();
        gui.pointerDown();
        gui.clean();
        gui.reports.clear();

        const int moved = gui.pointerMove(108 + c.dx, 108 + c.dy);

        std::vector<int> reported;
        for (const Report& r : gui.reports) reported.push_back(r.value);
        EXPECT_EQ(reported, c.reported) << c.start << " by " << c.dx << ", " << c.dy;
        EXPECT_EQ(moved, c.reported.empty() ? 0 : 1);
        EXPECT_EQ(gui.isDirty(), moved);
        gui.pointerUp();
    }
}

// The steps are 2 and then 3 pixels, which gives 105. Measured from the point of the press they
// would add 2 and 5 and give 107.
TEST_F(PanelPointer, MovesAreMeasuredFromTheLastPosition) {
    overKnob();
    gui.pointerDown();
    gui.pointerMove(110, 108);
    gui.pointerMove(113, 108);
    EXPECT_EQ(knob()->value(), 105);
}

TEST_F(PanelPointer, MovingWithNothingHeldOnlyRecordsThePosition) {
    EXPECT_EQ(gui.pointerMove(108, 108), 0);
    EXPECT_EQ(gui.isDirty(), 0);
    EXPECT_EQ(knob()->value(), 100);
    // The recorded position is where the next press acts.
    EXPECT_EQ(gui.pointerDown(), 1);
    EXPECT_EQ(gui.grabbed(), knob());
}

// The button stays grabbed while the pointer is off it; only its value follows whether the pointer
// is inside. pointerUp returns 1 because something was held, even though no click is reported.
TEST_F(PanelPointer, ButtonPressedMovedOffAndReleasedReportsNothing) {
    overButton();
    EXPECT_EQ(gui.pointerDown(), 1);
    EXPECT_EQ(button()->value(), 1);
    EXPECT_NE(gui.isDirty(), 0);

    gui.clean();
    EXPECT_EQ(gui.pointerMove(230, 104), 1);  // off the button
    EXPECT_EQ(button()->value(), 0);
    EXPECT_NE(gui.isDirty(), 0);
    gui.pointerMove(209, 104);                // back on
    EXPECT_EQ(button()->value(), 1);
    gui.pointerMove(200, 104);                // its left column is outside
    EXPECT_EQ(button()->value(), 0);

    // The value is already 0 here, so the dirty flag checked below comes from the release itself.
    gui.clean();
    EXPECT_EQ(gui.pointerUp(), 1);
    EXPECT_TRUE(gui.reports.empty());
    EXPECT_EQ(button()->value(), 0);
    EXPECT_EQ(gui.grabbed(), nullptr);
    EXPECT_NE(gui.isDirty(), 0);
}

// The click is reported on release, before the value falls back to 0, so a widgetChanged hook
// reads 1 during the call.
TEST_F(PanelPointer, ButtonPressedAndReleasedOnItReportsOneClickWhilePressed) {
    overButton();
    gui.pointerDown();
    EXPECT_TRUE(gui.reports.empty());  // a press alone reports nothing
    gui.pointerMove(210, 105);         // moving on the button keeps it pressed
    EXPECT_EQ(button()->value(), 1);
    EXPECT_EQ(gui.pointerUp(), 1);
    ASSERT_EQ(gui.reports.size(), 1u);
    EXPECT_EQ(gui.reports[0].widget, button());
    EXPECT_EQ(gui.reports[0].value, 1);
    EXPECT_EQ(button()->value(), 0);
    EXPECT_EQ(gui.grabbed(), nullptr);
}

// Any held widget makes pointerMove and pointerUp return 1, even one that does not react to the
// drag.
TEST_F(PanelPointer, AnLedCanBeHeldButNeverChanges) {
    overLed();
    EXPECT_EQ(gui.pointerDown(), 1);
    EXPECT_EQ(gui.grabbed(), led());
    EXPECT_EQ(gui.pointerMove(170, 30), 1);
    EXPECT_EQ(gui.pointerUp(), 1);
    EXPECT_EQ(led()->value(), 0);
    EXPECT_TRUE(gui.reports.empty());
}

// The nudge grabs the widget under the pointer, changes it by the given amount and lets it go
// again: 100 - 3 = 97. The return value tells whether a widget was found, not whether a value
// changed.
TEST_F(PanelPointer, NudgeTurnsTheKnobUnderThePointerWhileHoldingIt) {
    overKnob();
    EXPECT_NE(gui.nudgeAtPointer(-3), 0);
    EXPECT_EQ(knob()->value(), 97);
    ASSERT_EQ(gui.reports.size(), 1u);
    EXPECT_EQ(gui.reports[0].grabbed, knob());  // the hook can tell the knob by grabbed()
    EXPECT_EQ(gui.grabbed(), nullptr);
    EXPECT_NE(gui.isDirty(), 0);

    gui.clean();
    overButton();
    EXPECT_NE(gui.nudgeAtPointer(5), 0);  // found a widget, turns nothing
    EXPECT_EQ(button()->value(), 0);
    EXPECT_EQ(gui.reports.size(), 1u);
    EXPECT_NE(gui.isDirty(), 0);

    gui.clean();
    overBackground();
    EXPECT_EQ(gui.nudgeAtPointer(5), 0);
    EXPECT_EQ(gui.isDirty(), 0);
}

// The press leaves the knob at 100 and the nudge makes it 101. If the drag went on, the 20 pixel
// move would bring it to 121.
TEST_F(PanelPointer, NudgeEndsADrag) {
    overKnob();
    gui.pointerDown();
    gui.nudgeAtPointer(1);
    EXPECT_EQ(gui.grabbed(), nullptr);
    gui.reports.clear();
    EXPECT_EQ(gui.pointerMove(128, 108), 0);  // no longer dragging
    EXPECT_EQ(knob()->value(), 101);
    EXPECT_TRUE(gui.reports.empty());
}

TEST_F(PanelPointer, ClickableAtPointerAnswersForKnobsAndButtonsOnly) {
    struct Case {
        int px, py;
        int clickable;
    } cases[] = {
        {108, 108, 1},  // knob
        {208, 104, 1},  // button
        {154, 54, 0},   // LED
        {5, 5, 0},      // background
    };
    // The query leaves nothing grabbed, so the next pointerMove only places the pointer. It
    // neither reports nor asks for a redraw.
    for (const Case& c : cases) {
        gui.pointerMove(c.px, c.py);
        EXPECT_EQ(gui.clickableAtPointer(), c.clickable) << c.px << ", " << c.py;
        EXPECT_EQ(gui.grabbed(), nullptr);
    }
    EXPECT_EQ(gui.isDirty(), 0);
    EXPECT_TRUE(gui.reports.empty());
}

TEST_F(PanelPointer, ClickableAtPointerEndsADrag) {
    overKnob();
    gui.pointerDown();
    EXPECT_EQ(gui.clickableAtPointer(), 1);
    EXPECT_EQ(gui.grabbed(), nullptr);
    EXPECT_EQ(gui.pointerMove(128, 108), 0);
    EXPECT_EQ(knob()->value(), 100);
}

// KindButton is 0, so a button and the background give the same answer. A knob is the one widget
// here that stays grabbed after the query, which is why it comes last: any later overX call would
// drag it.
TEST_F(PanelPointer, ValueAtPointerGivesAKnobsValueAndOtherwiseTheKind) {
    overLed();
    EXPECT_EQ(gui.valueAtPointer(), KindLed);
    EXPECT_EQ(gui.grabbed(), nullptr);
    overButton();
    EXPECT_EQ(gui.valueAtPointer(), KindButton);
    EXPECT_EQ(gui.grabbed(), nullptr);
    overBackground();
    EXPECT_EQ(gui.valueAtPointer(), 0);
    EXPECT_EQ(gui.grabbed(), nullptr);

    overKnob();
    EXPECT_EQ(gui.valueAtPointer(), 100);
    EXPECT_EQ(gui.grabbed(), knob());
    // The knob is now held: a move drags it.
    gui.pointerMove(110, 108);
    EXPECT_EQ(knob()->value(), 102);
}

}  // namespace
